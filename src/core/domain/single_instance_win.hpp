#pragma once

namespace qw {

// True when no other process holds the named mutex (also when it cannot be
// created). The mutex stays held until the process ends.
bool acquire_single_instance(const wchar_t* mutex_name);

}  // namespace qw
