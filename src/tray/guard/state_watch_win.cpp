#include "tray/guard/state_watch_win.hpp"

#include <windows.h>

#include "core/domain/settings_win.hpp"
#include "core/domain/state_files_win.hpp"

namespace qw {
namespace {

// A file written, created, renamed (a swap-in) or deleted.
constexpr DWORD CHANGES = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE |
                          FILE_NOTIFY_CHANGE_SIZE;

ScopedChangeNotification notify_on(const NativePath& folder) {
  return ScopedChangeNotification(::FindFirstChangeNotificationW(folder.c_str(), FALSE, CHANGES));
}

// True, and re-armed, when the folder reported a change; a lost handle
// counts as a change every time.
bool signalled(ScopedChangeNotification& notification) {
  if (!notification) return true;
  if (::WaitForSingleObject(notification.get(), 0) != WAIT_OBJECT_0) return false;
  if (!::FindNextChangeNotification(notification.get())) notification.reset();
  return true;
}

}  // namespace

void StateWatch::watch_folders() {
  // Armed before the files are read, so a change made while they are read
  // is seen at the next call.
  if (!program_folder_) program_folder_ = notify_on(exe_dir());
  const NativePath folder = state_dir();
  if (folder != watched_state_dir_ || !state_folder_) {
    watched_state_dir_ = folder;
    state_folder_ = folder == exe_dir() ? ScopedChangeNotification() : notify_on(folder);
  }
}

bool StateWatch::changed() {
  // Both are looked at, so both are re-armed.
  const bool program = signalled(program_folder_);
  const bool state = watched_state_dir_ == exe_dir() ? false : signalled(state_folder_);
  return !read_once_ || program || state;
}

void StateWatch::refresh() {
  if (!changed()) return;
  watch_folders();
  read_once_ = true;
  marked_off_ = proxy_marked_off();
  settings_ = load_settings();
}

}  // namespace qw
