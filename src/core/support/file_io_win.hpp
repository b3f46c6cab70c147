// What only Windows tells of the files of file_io.hpp.
#pragma once

#include <optional>

#include "core/support/file_io.hpp"

namespace qw {

// The running program's full path, however long; none when the system
// cannot tell it.
std::optional<NativePath> own_program_path();

}  // namespace qw
