// Host tool: writes the programs' icon file, the green ON figure of the
// notification area, to the path given as its argument.
#include <cstdio>
#include <vector>

#include "tray/icon/icon_pixels.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-program-icon <file.ico>\n");
    return 64;
  }
  const std::vector<std::uint8_t> bytes = qw::ico_file_bytes(qw::IconKind::On);
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 1;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && ok ? 0 : 1;
}
