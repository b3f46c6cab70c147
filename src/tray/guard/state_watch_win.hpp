// The intent and the settings as the guard's passes read them: read again
// only when the state folder changed (or the program folder, which decides
// where the state folder is), so that ten passes a second touch no file
// while nothing changes. Owned by the guard thread.
#pragma once

#include <string_view>

#include "core/domain/settings.hpp"
#include "core/support/file_io.hpp"
#include "core/support/handles_win.hpp"

namespace qw {

class StateWatch {
 public:
  // Reads both files when something in the folders changed since the last
  // call (the first call always reads); without change notifications (a
  // folder that offers none) every call reads.
  void refresh();
  bool marked_off() const { return marked_off_; }
  bool setting(std::string_view key) const { return lookup_setting(settings_, key); }

 private:
  bool changed();
  void watch_folders();

  ScopedChangeNotification program_folder_;
  ScopedChangeNotification state_folder_;
  NativePath watched_state_dir_;
  bool read_once_ = false;
  bool marked_off_ = false;
  SettingsList settings_;
};

}  // namespace qw
