#include "core/domain/settings_win.hpp"

#include <cstdint>
#include <limits>
#include <mutex>

#include "core/domain/state_files_win.hpp"
#include "core/support/file_io.hpp"
#include "core/support/mutex.hpp"

namespace qw {
namespace {

constexpr std::int64_t STALE = std::numeric_limits<std::int64_t>::min();

// Shared by every thread of the process; the lock guards both fields and a
// reload happens inside it.
struct SettingsCache {
  Mutex lock;
  SettingsList list;
  std::int64_t loaded_at = STALE;
};

SettingsCache& cache() {
  static SettingsCache instance;
  return instance;
}

}  // namespace

NativePath settings_path() { return child_path(state_dir(), SETTINGS_FILE); }

SettingsList load_settings() {
  const auto text = read_hand_written_file(settings_path(), HAND_WRITTEN_FILE_CAP);
  return parse_settings(text ? *text : std::string());
}

bool setting_enabled(std::string_view key) {
  SettingsCache& c = cache();
  std::lock_guard<Mutex> guard(c.lock);
  const std::int64_t now = unix_now();
  if (c.loaded_at != now) {
    c.list = load_settings();
    c.loaded_at = now;
  }
  return lookup_setting(c.list, key);
}

SettingSave save_setting(std::string_view key, bool value) {
  if (find_setting_def(key) == nullptr) return SettingSave::UnknownKey;
  const NativePath path = settings_path();
  const auto file = read_file_bytes(path, HAND_WRITTEN_FILE_CAP);
  // A file that is there but cannot be read is not replaced by one line.
  if (!file && path_exists(path)) return SettingSave::Unreadable;
  const auto bytes = render_saved_settings(file, key, value);
  if (!bytes) return SettingSave::Undecodable;
  if (!write_file_whole(path, *bytes)) return SettingSave::NotWritten;
  SettingsCache& c = cache();
  std::lock_guard<Mutex> guard(c.lock);
  c.loaded_at = STALE;
  return SettingSave::Saved;
}

}  // namespace qw
