/*
 * Checks how the answer of an exit re-check is judged and what it then changes. The first table
 * feeds pin and answer pairs straight to the judging function. The second builds a fresh tray
 * state per row, begins a probe, optionally lets something overtake it, then records the answer
 * and compares the display and the log lines. An answer counts only while its probe is still the
 * current one.
 */
#include "tray/guard/recheck.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qw {
namespace {

constexpr const char* PINNED = "198.51.100.7";
constexpr const char* RAW = "203.0.113.50";

TEST(Recheck, TheAnswerAgainstThePin) {
  const struct {
    const char* name;
    // With nothing pinned, an answer from whatever exit passes, but a missing answer still gives
    // NoConnectivity.
    const char* pinned;
    std::optional<std::string> ip;
    RecheckVerdict verdict;
  } rows[] = {
      {"no answer", PINNED, std::nullopt, RecheckVerdict::NoConnectivity},
      {"no answer, nothing pinned", "", std::nullopt, RecheckVerdict::NoConnectivity},
      {"the pinned exit", PINNED, PINNED, RecheckVerdict::FalseOff},
      {"nothing pinned: any exit", "", RAW, RecheckVerdict::FalseOff},
      {"another exit", PINNED, RAW, RecheckVerdict::Leak},
      {"the pin as a prefix is another exit", PINNED, "198.51.100.70", RecheckVerdict::Leak},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(judge_recheck(row.pinned, row.ip), row.verdict) << row.name;
  }
}

// What an answer does to the display and the log, from a display the
// checker left Off.
TEST(Recheck, RecordingTheAnswer) {
  // What happens between the start of the probe and its answer; both events make that answer
  // stale.
  enum class Before { Nothing, TunnelChange, LaterProbeKept };
  const struct {
    const char* name;
    std::optional<std::string> ip;
    const char* pinned = PINNED;
    SingBoxState sing_box = SingBoxState::Running;
    bool ipv6_bypass = false;
    Before before = Before::Nothing;
    DisplayState display;
    // A row that leaves this out demands that nothing is logged.
    std::vector<std::string> logs = {};
  } rows[] = {
      {.name = "no connectivity: no leak possible, unverified",
       .ip = std::nullopt,
       .display = DisplayState::Unverified,
       .logs = {NO_LEAK_LINE}},
      {.name = "the pinned exit: a false OFF, shown On",
       .ip = PINNED,
       .display = DisplayState::On,
       .logs = {FALSE_OFF_LINE}},
      {.name = "nothing pinned: any answer shows On",
       .ip = RAW,
       .pinned = "",
       .display = DisplayState::On,
       .logs = {FALSE_OFF_LINE}},
      {.name = "sing-box not yet observed counts as running",
       .ip = PINNED,
       .sing_box = SingBoxState::NotObserved,
       .display = DisplayState::On,
       .logs = {FALSE_OFF_LINE}},
      {.name = "a false OFF without sing-box running leaves the display Off",
       .ip = PINNED,
       .sing_box = SingBoxState::NotRunning,
       .display = DisplayState::Off,
       .logs = {FALSE_OFF_LINE}},
      {.name = "the pinned exit with an IPv6 bypass: still leaking, nothing said",
       .ip = PINNED,
       .ipv6_bypass = true,
       .display = DisplayState::Off},
      {.name = "another exit: left to the guard's next pass", .ip = RAW, .display = DisplayState::Off},
      {.name = "a tunnel change since the probe began",
       .ip = PINNED,
       .before = Before::TunnelChange,
       .display = DisplayState::Off},
      {.name = "no answer after a tunnel change",
       .ip = std::nullopt,
       .before = Before::TunnelChange,
       .display = DisplayState::Off},
      {.name = "a probe begun later has answered",
       .ip = PINNED,
       .before = Before::LaterProbeKept,
       .display = DisplayState::Off},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TrayState state;
    // Starting from Off means a row expecting Off shows that the display was left alone.
    state.display_state = DisplayState::Off;
    state.sing_box_state = row.sing_box;
    state.pinned_exit_ip.set(row.pinned);
    if (row.ipv6_bypass) {
      state.pinned_exit_ipv6.set("2001:db8::1");
      state.reading_v6.set_checking(true);
      // The same epoch goes to begin and offer, so the IPv6 answer counts as current; ::5 differs
      // from the pinned ::1, which makes it a bypass.
      const std::uint64_t epoch = state.reading.epoch();
      state.reading_v6.offer(state.reading_v6.begin(epoch), std::string("2001:db8::5"), epoch);
    }
    // Must come before the two steps below, since they have to overtake this probe.
    const ProbeStart start = state.reading.begin_probe(1000);
    if (row.before == Before::TunnelChange) state.reading.mark_tunnel_change();
    if (row.before == Before::LaterProbeKept) {
      // Both probes carry the time 1000, so the order in which they began has to decide, not the
      // clock.
      state.reading.offer(state.reading.begin_probe(1000), std::string(RAW));
    }
    std::vector<std::string> logs = {};
    record_recheck(state, start, row.ip, [&](std::string_view line) { logs.emplace_back(line); });
    EXPECT_EQ(state.display_state.load(), row.display);
    EXPECT_EQ(logs, row.logs);
  }
}

}  // namespace
}  // namespace qw
