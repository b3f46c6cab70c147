#include "core/support/file_io.hpp"

#include <cstdio>
#include <memory>

#ifndef _WIN32
#include <dirent.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#endif

#include "core/support/text.hpp"
#include "core/support/windows_paths.hpp"

namespace qw {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileOwner = std::unique_ptr<std::FILE, FileCloser>;

#ifdef _WIN32
FileOwner open_file(const NativePath& path, const wchar_t* mode) {
  return FileOwner(::_wfopen(path.c_str(), mode));
}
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
  if (dir.empty() || dir.back() == '/') return dir + std::string(utf8_name);
  return dir + "/" + std::string(utf8_name);
#endif
}

std::optional<NativePath> folder_of(const NativePath& path) {
#ifdef _WIN32
  return parent_folder(std::wstring_view(path));
#else
  std::size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  while (end > 0 && path[end - 1] != '/') --end;
  if (end == 0) return std::nullopt;  // a bare name, or the root
  while (end > 1 && path[end - 1] == '/') --end;
  return path.substr(0, end);
#endif
}

std::optional<std::string> read_file_bytes(const NativePath& path, std::size_t max_bytes) {
  const FileOwner file = open_file(path, QW_MODE("rb"));
  if (!file) return std::nullopt;
  std::string bytes;
  char chunk[16384];
  while (true) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
    if (n > max_bytes - bytes.size()) return std::nullopt;  // past its cap: damaged
    bytes.append(chunk, n);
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
  const auto lower = [](unsigned c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  const std::size_t n = target_name.size();
  if (name.size() < n + 6) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (lower(static_cast<unsigned>(name[i])) != lower(static_cast<unsigned>(target_name[i]))) {
      return false;
    }
  }
  const std::size_t end = name.size() - 4;
  if (name[n] != '.' || name[end] != '.' || lower(name[end + 1]) != 't' ||
      lower(name[end + 2]) != 'm' || lower(name[end + 3]) != 'p') {
    return false;
  }
  for (std::size_t i = n + 1; i < end; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return end > n + 1;
}

#ifndef _WIN32
bool path_exists(const NativePath& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

void remove_leftover_temporaries(const NativePath& path, long long min_age_secs) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    if (!is_temporary_of(name, entry->d_name)) continue;
    const std::string leftover = child_path(folder, entry->d_name);
    struct stat info;
    if (::lstat(leftover.c_str(), &info) != 0) continue;
    const long long age = static_cast<long long>(now - info.st_mtime);
    if (age >= min_age_secs || age <= -min_age_secs) ::unlink(leftover.c_str());
  }
  ::closedir(dir);
}

namespace {

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

unsigned long replace_file(const NativePath& path, std::string_view bytes) {
  remove_leftover_temporaries(path, STALE_TEMPORARY_SECS);
  const NativePath temp = temporary_path(path, static_cast<unsigned long>(::gettid()));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return static_cast<unsigned long>(errno);
  int error = write_all(fd, bytes);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temp.c_str());
  return static_cast<unsigned long>(error);
}
#endif

}  // namespace qw
