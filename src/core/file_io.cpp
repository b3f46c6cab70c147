#include "core/file_io.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include "core/text.hpp"

namespace qw {

std::optional<std::string> read_file_bytes(const std::filesystem::path& path) {
  std::error_code ec;
  // A folder of the same name opens on some platforms; it is not a file.
  if (std::filesystem::is_directory(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::optional<std::string> read_text_file(const std::filesystem::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
  return bytes;
}

std::optional<std::string> read_hand_written_file(const std::filesystem::path& path) {
  const auto bytes = read_file_bytes(path);
  if (!bytes) return std::nullopt;
  return decode_text_file(*bytes);
}

bool write_file_whole(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

std::filesystem::path path_from_utf8(std::string_view utf8) {
#ifdef _WIN32
  return std::filesystem::path(utf8_to_wide(utf8));
#else
  return std::filesystem::path(std::string(utf8));
#endif
}

std::string path_to_utf8(const std::filesystem::path& path) {
#ifdef _WIN32
  return wide_to_utf8(std::wstring_view(path.native()));
#else
  return path.native();
#endif
}

}  // namespace qw
