/*
 * Reads whole files under a size cap and handles the names of the temporary files used in
 * replacements. The two text readers build on the byte reader and differ in what they accept and
 * convert. temporary_path and is_temporary_of must agree on one name pattern, or leftovers would
 * not be recognised.
 */
#include "core/support/file_io.hpp"

#include <cstdio>
#include <memory>

#include "core/support/case_fold.hpp"
#include "core/support/text.hpp"

namespace qw {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileOwner = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

std::optional<std::string> read_file_bytes(const NativePath& path, std::size_t max_bytes) {
  const FileOwner file(open_for_reading(path));
  if (!file) return std::nullopt;
  std::string bytes;
  char chunk[16384];
  while (true) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
    // bytes never holds more than max_bytes, so the subtraction cannot wrap. A file of exactly
    // max_bytes still passes.
    if (n > max_bytes - bytes.size()) return std::nullopt;  // past its cap: damaged
    bytes.append(chunk, n);
    // A short read means the end or an error; ferror below tells which.
    if (n < sizeof chunk) break;
  }
  // A folder opens on some platforms and then fails to read; it is not a file.
  if (std::ferror(file.get())) return std::nullopt;
  return bytes;
}

std::optional<std::string> read_text_file(const NativePath& path, std::size_t max_bytes) {
  auto bytes = read_file_bytes(path, max_bytes);
  if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
  return bytes;
}

std::optional<std::string> read_hand_written_file(const NativePath& path, std::size_t max_bytes) {
  const auto bytes = read_file_bytes(path, max_bytes);
  if (!bytes) return std::nullopt;
  return decode_text_file(*bytes);
}

NativePath temporary_path(const NativePath& path, unsigned long writer) {
  // ".{writer}.tmp", written from its end.
  NativePath::value_type tail[16];
  // A ten-digit writer needs 15 of the 16 places. Writer 42 fills the last seven with ".42.tmp".
  std::size_t at = sizeof tail / sizeof tail[0];
  for (const char c : {'p', 'm', 't', '.'}) tail[--at] = static_cast<NativePath::value_type>(c);
  do {
    tail[--at] = static_cast<NativePath::value_type>('0' + writer % 10);
    writer /= 10;
  } while (writer != 0);
  tail[--at] = '.';
  NativePath temp = path;
  temp.append(tail + at, sizeof tail / sizeof tail[0] - at);
  return temp;
}

bool is_temporary_of(const NativePath& target_name, const NativePath& name) {
  // "{target}.{digits}.tmp", letter case ignored as Windows ignores it.
  const std::size_t n = target_name.size();
  // The shortest suffix has six characters: a dot, one digit and ".tmp".
  if (name.size() < n + 6) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (fold_ascii(name[i]) != fold_ascii(target_name[i])) return false;
  }
  // For target "a.txt" and name "a.txt.42.tmp", n is 5 and end is 8, so the digits stand at 6 and
  // 7.
  const std::size_t end = name.size() - 4;
  if (name[n] != '.' || name[end] != '.' || fold_ascii(name[end + 1]) != 't' ||
      fold_ascii(name[end + 2]) != 'm' || fold_ascii(name[end + 3]) != 'p') {
    return false;
  }
  for (std::size_t i = n + 1; i < end; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return end > n + 1;
}

}  // namespace qw
