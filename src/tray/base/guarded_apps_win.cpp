#include "tray/base/guarded_apps_win.hpp"

#include <windows.h>

#include <cstdint>
#include <limits>
#include <mutex>

#include "core/mutex.hpp"
#include "core/state_files.hpp"
#include "tray/base/tray_log_win.hpp"

namespace qw {
namespace {

constexpr std::int64_t STALE = std::numeric_limits<std::int64_t>::min();

// The lock guards every field; a reload happens inside it.
struct GuardedAppsCache {
  Mutex lock;
  GuardedApps apps = default_guarded_apps();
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

NativePath guarded_apps_path() { return child_path(state_dir(), GUARDED_APPS_FILE); }

GuardedApps load_guarded_apps() {
  const NativePath path = guarded_apps_path();
  if (larger_than_a_list(path)) {
    GuardedApps apps = default_guarded_apps();
    apps.problems.push_back({0, "", "the file is larger than " +
                                        std::to_string(GUARDED_APPS_MAX_BYTES) + " bytes"});
    return apps;
  }
  const std::optional<std::string> text = read_hand_written_file(path);
  if (!text) {
    GuardedApps apps = default_guarded_apps();
    if (path_exists(path)) apps.problems.push_back({0, "", "the file cannot be read as text"});
    return apps;
  }
  return parse_guarded_apps(*text);
}

GuardedApps current_guarded_apps() {
  GuardedAppsCache& c = cache();
  std::lock_guard<Mutex> guard(c.lock);
  const std::int64_t now = unix_now();
  if (c.loaded_at != now) {
    GuardedApps fresh = load_guarded_apps();
    if (c.loaded_at == STALE || fresh != c.apps) {
      for (const GuardedAppsProblem& problem : fresh.problems) {
        tray_log(guarded_apps_problem_line(problem));
      }
      if (fresh.custom) tray_log("[guard] guarded apps: " + guarded_apps_summary(fresh));
    }
    c.apps = std::move(fresh);
    c.loaded_at = now;
  }
  return c.apps;
}

}  // namespace qw
