// frozen-pids.txt beside the tray: the processes it holds frozen, so that a
// tray started after one that ended (a crash, an update's stop) takes them
// back and thaws them at the next verified-on, and an uninstall thaws them.
// One line per process, "{pid} {creation time} {resumes}": the time in the
// system's 100 ns units, and the resume calls that bring it back to running
// (each tray that took it back suspended it once more).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

inline constexpr const char* FROZEN_FILE = "frozen-pids.txt";

// No thread is ever suspended more often than this (the system's maximum
// suspend count): a larger count is damage, and more resumes than that
// could never be owed.
inline constexpr unsigned MAX_RESUMES_OWED = 127;

struct FrozenRecord {
  std::uint32_t pid = 0;
  std::uint64_t created = 0;
  unsigned resumes = 1;
  bool operator==(const FrozenRecord&) const = default;
};

std::string format_frozen_file(const std::vector<FrozenRecord>& records);
// Lines that are not two or three decimal numbers (a damaged file) are
// skipped. Two numbers (a file of an earlier release) owe two resumes, as
// many as such a release could have made without a chain of trays; a count
// of 0 owes 1 and one above MAX_RESUMES_OWED owes that many: resuming a
// process that is not suspended does nothing, leaving one suspended would
// freeze it for good.
std::vector<FrozenRecord> parse_frozen_file(std::string_view text);
// What a tray taking these back writes before it suspends each once more:
// every one owing a resume more (at most MAX_RESUMES_OWED).
std::vector<FrozenRecord> with_one_more_resume(std::vector<FrozenRecord> records);

}  // namespace qw
