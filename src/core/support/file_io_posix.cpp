// The host's side of file_io.hpp: byte paths with "/" between names, and
// POSIX calls, for the unit tests and the fuzz harnesses.
#include "core/support/file_io.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace qw {

NativePath path_from_utf8(std::string_view utf8) { return std::string(utf8); }

std::string path_to_utf8(const NativePath& path) { return path; }

NativePath child_path(const NativePath& dir, std::string_view utf8_name) {
  // An empty dir gives the bare name; adding a slash would turn it into a path from the root.
  if (dir.empty() || dir.back() == '/') return dir + std::string(utf8_name);
  return dir + "/" + std::string(utf8_name);
}

std::optional<NativePath> folder_of(const NativePath& path) {
  // "/a//b/" loses its trailing slash, then "b", then the doubled separator, leaving "/a". The
  // last loop stops at one character, so "/a" gives "/" and not an empty path.
  std::size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  while (end > 0 && path[end - 1] != '/') --end;
  if (end == 0) return std::nullopt;  // a bare name, or the root
  while (end > 1 && path[end - 1] == '/') --end;
  return path.substr(0, end);
}

std::FILE* open_for_reading(const NativePath& path) { return std::fopen(path.c_str(), "rb"); }

bool path_exists(const NativePath& path) {
  struct stat info;
  // lstat does not follow links, so a link whose target is gone still counts as existing.
  return ::lstat(path.c_str(), &info) == 0;
}

void remove_leftover_temporaries(const NativePath& path, long long min_age_secs) {
  const std::size_t slash = path.rfind('/');
  // The slash stays on the folder, so a file directly under the root is looked for in "/" and
  // child_path adds no second separator.
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    if (!is_temporary_of(name, entry->d_name)) continue;
    const std::string leftover = child_path(folder, entry->d_name);
    struct stat info;
    // The entry may have gone since readdir returned it, for instance deleted by another writer.
    if (::lstat(leftover.c_str(), &info) != 0) continue;
    const long long age = static_cast<long long>(now - info.st_mtime);
    // With a limit of 60, ages of 60 and -60 are deleted, while 59 and -59 are kept as possibly
    // still being written.
    if (age >= min_age_secs || age <= -min_age_secs) ::unlink(leftover.c_str());
  }
  ::closedir(dir);
}

namespace {

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // A signal interrupted the call before it wrote anything, so the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes sets no errno; EIO stands in, since returning 0 would report success
    // and retrying could loop forever.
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
  // The data must reach the disk before the rename, or a power loss could leave the new name on
  // incomplete content.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // The descriptor is closed even after a failure, and the first error is the one kept.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temp.c_str());
  return static_cast<unsigned long>(error);
}
}  // namespace qw
