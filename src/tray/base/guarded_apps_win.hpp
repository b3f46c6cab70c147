// guarded-apps.txt in the state folder, read at most once a wall-clock
// second and shared by every thread of the process.
#pragma once

#include "core/support/file_io.hpp"
#include "tray/base/guarded_apps.hpp"

namespace qw {

// The file as it is now (none: the default list), read again when a second
// has passed; a skipped line is logged once each time the file's content
// changes. Thread-safe.
GuardedApps current_guarded_apps();
// The same with the lines it skipped (for the doctor).
GuardedAppsFile current_guarded_apps_file();

}  // namespace qw
