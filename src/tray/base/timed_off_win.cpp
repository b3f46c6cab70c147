#include "tray/base/timed_off_win.hpp"

#include <windows.h>

#include "core/domain/state_files_win.hpp"
#include "tray/base/timed_off.hpp"

namespace qw {
namespace {

// An end time is a dozen bytes; anything much larger is not one.
constexpr std::size_t TIMED_OFF_MAX_BYTES = 64;

}  // namespace

NativePath timed_off_path() { return child_path(state_dir(), TIMED_OFF_FILE); }

std::optional<std::int64_t> read_timed_off_until() {
  const std::optional<std::string> text = read_hand_written_file(timed_off_path(), TIMED_OFF_MAX_BYTES);
  if (!text) return std::nullopt;
  return parse_timed_off_until(*text);
}

bool write_timed_off_until(std::int64_t until) {
  return write_file_whole(timed_off_path(), timed_off_file_text(until));
}

void remove_timed_off_file() { ::DeleteFileW(timed_off_path().c_str()); }

}  // namespace qw
