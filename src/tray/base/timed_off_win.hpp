// timed-off-until.txt in the state folder.
#pragma once

#include <cstdint>
#include <optional>

#include "core/support/file_io.hpp"

namespace qw {

NativePath timed_off_path();
// None when there is no file or it holds no end time.
std::optional<std::int64_t> read_timed_off_until();
// Replaces the file in one step; false when it could not be written.
bool write_timed_off_until(std::int64_t until);
void remove_timed_off_file();

}  // namespace qw
