#include "core/file_io.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "core/text.hpp"
#include "core/windows_paths.hpp"

namespace qw {
namespace {

// unique_ptr calls this only for a non-null pointer, so a failed open does not reach fclose.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileOwner = std::unique_ptr<std::FILE, FileCloser>;

#ifdef _WIN32
FileOwner open_file(const NativePath& path, const wchar_t* mode) {
  return FileOwner(::_wfopen(path.c_str(), mode));
}
// Adds the L prefix on Windows, so one mode literal at the call fits either open_file.
#define QW_MODE(text) L##text
#else
FileOwner open_file(const NativePath& path, const char* mode) {
  return FileOwner(std::fopen(path.c_str(), mode));
}
#define QW_MODE(text) text
#endif

}  // namespace

NativePath path_from_utf8(std::string_view utf8) {
#ifdef _WIN32
  return utf8_to_wide(utf8);
#else
  return std::string(utf8);
#endif
}

std::string path_to_utf8(const NativePath& path) {
#ifdef _WIN32
  return wide_to_utf8(std::wstring_view(path));
#else
  return path;
#endif
}

NativePath child_path(const NativePath& dir, std::string_view utf8_name) {
#ifdef _WIN32
  return join_path(std::wstring_view(dir), std::wstring_view(path_from_utf8(utf8_name)));
#else
  // An empty folder gives the bare name; a slash in front would turn it into a path from the root.
  if (dir.empty() || dir.back() == '/') return dir + std::string(utf8_name);
  return dir + "/" + std::string(utf8_name);
#endif
}

std::optional<NativePath> folder_of(const NativePath& path) {
#ifdef _WIN32
  return parent_folder(std::wstring_view(path));
#else
  // Drops trailing slashes, then the last name, then the slashes before it: "/a/b/" gives "/a".
  // The last loop stops at one character, so "/a" gives "/".
  std::size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  while (end > 0 && path[end - 1] != '/') --end;
  if (end == 0) return std::nullopt;  // a bare name, or the root
  while (end > 1 && path[end - 1] == '/') --end;
  return path.substr(0, end);
#endif
}

bool path_exists(const NativePath& path) {
#ifdef _WIN32
  struct _stat64 info;
  return ::_wstat64(path.c_str(), &info) == 0;
#else
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
#endif
}

std::optional<std::string> read_file_bytes(const NativePath& path) {
  const FileOwner file = open_file(path, QW_MODE("rb"));
  if (!file) return std::nullopt;
  std::string bytes;
  char chunk[16384];
  while (true) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
    bytes.append(chunk, n);
    // A short read means the end or an error, which ferror tells apart below. An empty file gives
    // an empty string, not a missing value.
    if (n < sizeof chunk) break;
  }
  // A folder opens on some platforms and then fails to read; it is not a file.
  if (std::ferror(file.get())) return std::nullopt;
  return bytes;
}

std::optional<std::string> read_text_file(const NativePath& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
  return bytes;
}

std::optional<std::string> read_hand_written_file(const NativePath& path) {
  const auto bytes = read_file_bytes(path);
  if (!bytes) return std::nullopt;
  return decode_text_file(*bytes);
}

bool write_file_whole(const NativePath& path, std::string_view bytes) {
  FileOwner file = open_file(path, QW_MODE("wb"));
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  // fclose flushes: its failure is a failed write too.
  return std::fclose(file.release()) == 0 && written;
}

}  // namespace qw
