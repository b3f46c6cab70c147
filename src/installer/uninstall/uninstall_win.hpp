// The uninstall mode: stop, unregister, delete the payloads and the entry,
// then the setup copy and the folder once the installer has ended.
#pragma once

namespace qw {

// Exit code 0 (also when the user says No); 1 when no install folder is known.
int run_uninstall();

}  // namespace qw
