// guarded-apps.txt in the state folder, read at most once a wall-clock
// second and shared by every thread of the process.
#pragma once

#include "core/file_io.hpp"
#include "tray/base/guarded_apps.hpp"

namespace qw {

NativePath guarded_apps_path();
// The file as it is now (none: the default list); a skipped line is logged
// once each time the file's content changes. Thread-safe.
GuardedApps current_guarded_apps();
// Reads the file now, logging nothing; for the doctor.
GuardedApps load_guarded_apps();

}  // namespace qw
