// Everything after the payloads are in the folder: the setup copy, the
// autostart values, the keep-alive task, the Apps & Features entry, the
// pinned exit IP, the first start and the summary message.
#pragma once

#include <string>

namespace qw {

// Each step reports in its summary line; none stops the others.
void register_and_start(const std::string& folder);

}  // namespace qw
