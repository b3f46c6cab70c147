/*
 * Runs the proxy toggle in its separate stages: choosing a direction, the request that claims the
 * action and starts a worker, and the worker that carries it out. Outside effects are lambdas that
 * append to an event list, so most tests compare the exact order of steps. The stages meet in
 * TrayState: the request takes action_busy and the worker frees it, while an OFF request closes
 * the gate in off_request and the ON worker opens it. The last toggle scenario adds the checker
 * cycle on the same state, to show that a verified exit cannot undo an OFF.
 */
#include "tray/menu/toggle.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tray/health/exit_ip_check.hpp"

namespace qw {
namespace {

// The stubbed clock returns this, so the recorded start of the turning-on window can be compared
// exactly.
constexpr std::int64_t NOW = 1'800'000'000;
using Events = std::vector<std::string>;

// The table holds the six combinations of the off mark and the three display states. Off is chosen
// in just two of them: not marked off, with the display On or Unverified.
TEST(ToggleDirection, OffOnlyWhenWantedOnAndNotShownOff) {
  struct Row {
    bool marked_off;
    DisplayState display;
    ToggleDirection direction;
  } rows[] = {
      {false, DisplayState::On, ToggleDirection::Off},
      {false, DisplayState::Unverified, ToggleDirection::Off},
      {false, DisplayState::Off, ToggleDirection::On},  // sing-box died: switch it on again
      {true, DisplayState::On, ToggleDirection::On},    // intent off wins over the display
      {true, DisplayState::Unverified, ToggleDirection::On},
      {true, DisplayState::Off, ToggleDirection::On},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(toggle_direction(row.marked_off, row.display), row.direction)
        << "marked_off=" << row.marked_off << " display=" << static_cast<int>(row.display);
  }
}

// The window thread's request against recording seams.
struct Request {
  TrayState state;
  bool marked_off = false;
  // What the worker-start seam returns; false plays a worker that could not be started.
  bool worker_starts = true;
  Events events;

  // The lambdas capture this, so the Request has to stay alive and in place for as long as the
  // seams are used.
  ToggleRequestSeams seams() {
    return {
        [this] { return marked_off; },
        [] { return NOW; },
        [this] {
          // The gate is read at the moment of the write, so the event itself proves whether the
          // gate was closed before the intent was written.
          events.push_back(std::string("write off, gate ") +
                           (off_snapshot(state.off_request).off_in_force ? "closed" : "open"));
        },
        [this] { events.push_back("refresh"); },
        [this](ToggleDirection direction) {
          // The attempt is recorded before the result is returned, so a failed start leaves its
          // event in the list too.
          events.push_back(direction == ToggleDirection::Off ? "worker OFF" : "worker ON");
          return worker_starts;
        },
        [this](std::string_view line) { events.push_back("log " + std::string(line)); },
    };
  }
};

// The gate has to close before "off" is written; otherwise a checker cycle in between could still
// confirm "on" and overwrite the intent.
TEST(ToggleRequest, OffWritesTheIntentBeforeTheWorkerWithTheGateClosed) {
  Request r;
  r.state.display_state = DisplayState::On;
  // Left over from an earlier ON; the OFF request has to clear it, as the last check shows.
  r.state.turning_on = true;
  EXPECT_TRUE(request_toggle_with(r.state, r.seams()));
  // On success the flag stays taken after the request returns, because freeing it is the worker's
  // job.
  EXPECT_EQ(r.events, (Events{"write off, gate closed", "refresh", "worker OFF"}));
  EXPECT_TRUE(r.state.action_busy.load());
  EXPECT_FALSE(r.state.turning_on.load());
}

TEST(ToggleRequest, OnOpensTheTurningOnWindowAndLeavesTheIntentToTheWorker) {
  Request r;
  // The off mark makes this an ON request even though the display says On.
  r.marked_off = true;
  r.state.display_state = DisplayState::On;
  // Closes the gate as an earlier OFF would have, so the last check can tell "left closed" from
  // "never closed".
  begin_off_request(r.state.off_request);
  EXPECT_TRUE(request_toggle_with(r.state, r.seams()));
  EXPECT_EQ(r.events, (Events{"refresh", "worker ON"}));
  EXPECT_TRUE(r.state.turning_on.load());
  EXPECT_EQ(r.state.turning_on_since.load(), NOW);
  // The worker opens the gate, just before it writes "on".
  EXPECT_TRUE(off_snapshot(r.state.off_request).off_in_force);
}

// A refused request must leave no trace but the log line: no intent written, no refresh, no
// worker. The flag belongs to the other action and stays taken, and the gate stays open.
TEST(ToggleRequest, WhileAnyActionHoldsTheFlagItIsOnlyLogged) {
  Request r;
  r.state.action_busy = true;  // a toggle, a tuning run or an auto-enable
  r.state.display_state = DisplayState::On;
  EXPECT_FALSE(request_toggle_with(r.state, r.seams()));
  EXPECT_EQ(r.events,
            (Events{"log toggle: ignored \u2014 another toggle already in progress"}));
  EXPECT_TRUE(r.state.action_busy.load());
  EXPECT_FALSE(off_snapshot(r.state.off_request).off_in_force);
}

// Normally the worker frees action_busy. When it never runs the request has to do so itself, or
// every later toggle would be refused as already in progress. A refresh comes last, after the
// failed start.
TEST(ToggleRequest, AWorkerThatCannotStartFreesTheFlag) {
  for (const bool marked_off : {false, true}) {
    SCOPED_TRACE(marked_off ? "ON" : "OFF");
    Request r;
    r.marked_off = marked_off;
    r.worker_starts = false;
    EXPECT_FALSE(request_toggle_with(r.state, r.seams()));
    EXPECT_FALSE(r.state.action_busy.load());
    EXPECT_FALSE(r.state.turning_on.load());  // no amber icon for an ON that never runs
    EXPECT_EQ(r.events.back(), "refresh");
  }
}

// The worker against recording seams.
struct Worker {
  TrayState state;
  // Only the settings a test changes need an entry; the lookup seam reads a missing key as on.
  std::map<std::string, bool> settings;
  unsigned killed = 0;
  // Allows the question once. The latch seam returns the current value and leaves false behind, so
  // a second call would be refused.
  bool latch_free = true;
  // Runs inside the stop-tunnel seam after its event is recorded, which lets a test make that step
  // fail.
  std::function<void()> on_stop = [] {};
  Events events;

  void add(std::string event) { events.push_back(std::move(event)); }

  ToggleWorkerSeams seams() {
    return {
        [this](std::string_view line) { add("log " + std::string(line)); },
        [this](std::string_view key) {
          const auto it = settings.find(std::string(key));
          return it == settings.end() || it->second;
        },
        [this] {
          add("fast kill");
          return killed;
        },
        [this] {
          add("latch");
          return std::exchange(latch_free, false);
        },
        [this] { add("question"); },
        [this] { add("slow kill"); },
        [this] {
          add("stop tunnel");
          on_stop();
        },
        [this] {
          // As in Request, the gate is sampled at the time of the write, so the event shows
          // whether it was opened first.
          add(std::string("write on, gate ") +
              (off_snapshot(state.off_request).off_in_force ? "closed" : "open"));
        },
        [this] { add("defaults check"); },
        [this] { add("start tunnel"); },
        [this] { add("wake checker"); },
        [this] { add(std::string("refresh, busy ") + (state.action_busy ? "held" : "free")); },
    };
  }
};

// The expected events are head, the row's middle part, then tail. The latch is tried only when the
// fast kill found something, and the question follows only if the latch was free. With kill_on_off
// disabled neither kill runs, even with three processes to find.
TEST(ToggleWorker, OffFlows) {
  const Events head{"log toggle: turning OFF"};
  const Events tail{"stop tunnel", "log toggle: actions complete", "refresh, busy held"};
  struct Row {
    const char* name;
    bool kill_on_off;
    unsigned killed;
    bool latch_free;
    Events middle;
  } rows[] = {
      {"apps closed: the question once, then the sweep", true, 2, true,
       {"fast kill", "log toggle: fast-killed 2 matched process(es)", "latch", "question",
        "slow kill"}},
      {"the guard asked already in this off period", true, 1, false,
       {"fast kill", "log toggle: fast-killed 1 matched process(es)", "latch", "slow kill"}},
      {"nothing found: no question, the sweep still runs", true, 0, true,
       {"fast kill", "log toggle: fast-killed 0 matched process(es)", "slow kill"}},
      {"kill_on_off off: only the tunnel stops", false, 3, true, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Worker w;
    w.settings["kill_on_off"] = row.kill_on_off;
    w.killed = row.killed;
    w.latch_free = row.latch_free;
    // No request runs here, so the flag is taken by hand. The tail's "busy held" then shows that
    // the last refresh happens before the worker frees it.
    w.state.action_busy = true;
    run_toggle_worker(w.state, ToggleDirection::Off, w.seams());
    Events expected = head;
    expected.insert(expected.end(), row.middle.begin(), row.middle.end());
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(w.events, expected);
    EXPECT_FALSE(w.state.action_busy.load());
  }
}

TEST(ToggleWorker, OnOpensTheGateWritesOnAndStartsVerification) {
  Worker w;
  w.state.action_busy = true;
  // Starts with the gate closed, so "gate open" in the write event can only come from the worker
  // having opened it.
  begin_off_request(w.state.off_request);
  run_toggle_worker(w.state, ToggleDirection::On, w.seams());
  EXPECT_EQ(w.events, (Events{"log toggle: turning ON", "write on, gate open", "defaults check",
                              "start tunnel", "wake checker", "log toggle: actions complete",
                              "refresh, busy held"}));
  EXPECT_FALSE(w.state.action_busy.load());
}

// The exception reaches the caller, but the closing refresh and the freeing of the flag still
// happen, so later toggles aren't blocked. The "actions complete" line must be absent, since the
// actions did not finish.
TEST(ToggleWorker, AnUnexpectedFailureStillFreesTheFlag) {
  Worker w;
  w.state.action_busy = true;
  w.on_stop = [] { throw std::runtime_error("stop failed"); };
  EXPECT_THROW(run_toggle_worker(w.state, ToggleDirection::Off, w.seams()), std::runtime_error);
  EXPECT_FALSE(w.state.action_busy.load());
  EXPECT_EQ(w.events.back(), "refresh, busy held");
  EXPECT_EQ(std::count(w.events.begin(), w.events.end(), "log toggle: actions complete"), 0);
}

// An OFF stays OFF: from the OFF request until the next ON request no
// verified checker cycle writes "on", even when the stop failed and the
// tunnel stays up and verified.
TEST(ToggleAndChecker, AnOffStaysOffUntilTheNextOnRequest) {
  TrayState state;
  state.pinned_exit_ip.set("203.0.113.7");
  state.sing_box_state = SingBoxState::Running;
  state.display_state = DisplayState::On;
  std::string intent = "on";
  Request request;  // its seams only record; the intent lives here
  // The seams are replaced where they touch the intent, so the request and the checker below read
  // and write the same string.
  auto request_seams = request.seams();
  request_seams.write_off = [&] { intent = "off"; };
  request_seams.marked_off = [&] { return intent == "off"; };
  // Reports a started worker without running one. The test calls run_toggle_worker itself, which
  // keeps the steps in a fixed order on one thread.
  request_seams.start_worker = [](ToggleDirection) { return true; };
  // Each lookup returns the pinned exit address, so the cycles count as verified. Only the gate
  // can then keep the checker from setting the intent to "on".
  const CheckerSeams checker{
      [] { return NOW; },
      [] { return std::uint64_t{0}; },
      [](std::uint64_t) { return std::optional<ExitIpLookup>(ExitIpLookup{"203.0.113.7", NOW}); },
      [&] { intent = "on"; },
      [] {},
  };
  // The checker's own state lives across the cycles, as it would in one long-running checker.
  CheckerThreadState checker_own;

  ASSERT_TRUE(request_toggle_with(state, request_seams));
  Worker off;  // the stop fails: the tunnel stays up
  // The stop seam only records its event, so sing_box_state stays Running and the exit still
  // verifies. The worker frees the flag, without which the second request below would be refused.
  run_toggle_worker(state, ToggleDirection::Off, off.seams());
  for (int cycle = 0; cycle < 5; ++cycle) run_checker_cycle(state, checker_own, checker);
  EXPECT_EQ(intent, "off");
  EXPECT_EQ(state.display_state.load(), DisplayState::On);  // the display still tells the truth

  // The next click turns it ON (the intent says off); from then on the
  // checker confirms "on" again.
  ASSERT_TRUE(request_toggle_with(state, request_seams));
  Worker on;
  auto on_seams = on.seams();
  on_seams.write_on = [&] { intent = "on"; };
  run_toggle_worker(state, ToggleDirection::On, on_seams);
  // The worker's write_on has already set "on". Replacing it with a third value makes the next
  // check prove that the checker wrote it.
  intent = "forgotten";  // only the checker can make it "on" again now
  run_checker_cycle(state, checker_own, checker);
  EXPECT_EQ(intent, "on");
  EXPECT_FALSE(state.turning_on.load());
}

// A count of zero gets a line too, and the plural form stays the same for any number.
TEST(ToggleTexts, FastKilledLine) {
  EXPECT_EQ(toggle_fast_killed_line(0), "toggle: fast-killed 0 matched process(es)");
  EXPECT_EQ(toggle_fast_killed_line(12), "toggle: fast-killed 12 matched process(es)");
}

}  // namespace
}  // namespace qw
