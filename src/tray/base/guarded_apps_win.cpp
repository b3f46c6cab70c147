#include "tray/base/guarded_apps_win.hpp"

#include <windows.h>

#include <cstdint>
#include <limits>
#include <mutex>

#include "core/domain/state_files_win.hpp"
#include "core/support/mutex.hpp"
#include "tray/base/tray_log_win.hpp"

namespace qw {
namespace {

constexpr std::int64_t STALE = std::numeric_limits<std::int64_t>::min();

// The lock guards every field; a reload happens inside it.
struct GuardedAppsCache {
  Mutex lock;
  GuardedAppsFile apps = parse_guarded_apps("");
  std::optional<std::string> text;  // what the file held at the last load
  std::int64_t loaded_at = STALE;
};

GuardedAppsCache& cache() {
  static GuardedAppsCache instance;
  return instance;
}

bool larger_than_a_list(const NativePath& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  return data.nFileSizeHigh != 0 || data.nFileSizeLow > GUARDED_APPS_MAX_BYTES;
}

}  // namespace

namespace {

// The file's text, or why it has none to give: absent (none and no
// problem), too large or unreadable.
std::optional<std::string> read_list(const NativePath& path, const char*& problem) {
  problem = nullptr;
  if (larger_than_a_list(path)) {
    problem = "the file is larger than 16384 bytes";
    return std::nullopt;
  }
  std::optional<std::string> text = read_hand_written_file(path, GUARDED_APPS_MAX_BYTES);
  if (!text && path_exists(path)) problem = "the file cannot be read as text";
  return text;
}

GuardedAppsFile list_of(const std::optional<std::string>& text, const char* problem) {
  if (text) return parse_guarded_apps(*text);
  GuardedAppsFile file;
  static_cast<GuardedApps&>(file) = default_guarded_apps();
  if (problem != nullptr) file.problems.push_back({0, "", problem});
  return file;
}

}  // namespace

GuardedApps current_guarded_apps() { return current_guarded_apps_file(); }

GuardedAppsFile current_guarded_apps_file() {
  GuardedAppsCache& c = cache();
  std::lock_guard<Mutex> guard(c.lock);
  const std::int64_t now = unix_now();
  if (c.loaded_at == now) return c.apps;
  const char* problem = nullptr;
  std::optional<std::string> text = read_list(child_path(state_dir(), GUARDED_APPS_FILE), problem);
  const bool changed = c.loaded_at == STALE || text != c.text;
  c.loaded_at = now;
  if (!changed) return c.apps;
  c.apps = list_of(text, problem);
  c.text = std::move(text);
  for (const GuardedAppsProblem& p : c.apps.problems) tray_log(guarded_apps_problem_line(p));
  return c.apps;
}


}  // namespace qw
