// Intervals, time-outs and bounds of the matched-app guard, as the
// behaviour names them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qw {

// Guard loop.
inline constexpr unsigned GUARD_PASS_PAUSE_MS = 100;
// While some node.exe cannot be read: one process query per 100 passes.
inline constexpr std::uint32_t PID_FILE_REFRESH_PASSES = 100;
inline constexpr std::int64_t RECHECK_SPACING_SECS = 5;
// While verified on: the apps' trees brought up to date once per 50 passes.
inline constexpr std::uint32_t TREE_REFRESH_PASSES = 50;
// A suspend that no wake followed within this many passes (a minute of the
// machine running: passes stand still while it sleeps) did not sleep.
inline constexpr std::uint32_t SUSPEND_HOLD_PASSES = 600;

// DNS watch: a cached name is read up to this many characters.
inline constexpr std::size_t DNS_NAME_MAX_CHARS = 300;

}  // namespace qw
