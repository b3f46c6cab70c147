#include "tray/health/route_watch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qw {
namespace {

constexpr const char* PINNED = "198.51.100.7";

struct World {
  TrayState state;
  RouteThreadState own;
  RouteOut route{};
  std::vector<std::uint32_t> changes;
  int reads = 0;
  int cache_marks = 0;
  int checker_wakes = 0;
  std::vector<std::string> lines;

  RouteSeams seams() {
    return {
        [this](std::size_t destination) {
          ++reads;
          return route[destination];
        },
        [this] { return std::exchange(changes, {}); },
        [this] { ++cache_marks; },
        [this] { ++checker_wakes; },
        [this](const std::string& line) { lines.push_back(line); },
    };
  }
  bool cycle(bool woken = true) { return run_route_cycle(state, own, seams(), woken); }
  // A verified reading of the current epoch, then one cycle.
  bool cycle_after_verified() {
    state.reading.offer(state.reading.begin_probe(0), std::string(PINNED));
    return cycle();
  }
};

// Each row: the route out before and after, the addresses that came or
// went meanwhile, and whether the path out counts as changed.
TEST(RouteWatch, WhatCountsAsAChangeOfTheRouteOut) {
  struct Row {
    const char* name;
    RouteOut before, after;
    std::vector<std::uint32_t> address_changes;
    bool changed;
  };
  const Row rows[] = {
      {"the same interfaces", {7, 7}, {7, 7}, {}, false},
      {"a new adapter's default route", {7, 7}, {12, 12}, {}, true},
      {"the TUN's routes removed", {31, 31}, {7, 7}, {}, true},
      {"one destination routed apart", {7, 7}, {7, 31}, {}, true},
      {"the route gone", {7, 7}, {0, 0}, {}, true},
      {"a route back", {0, 0}, {7, 7}, {}, true},
      {"still no route", {0, 0}, {0, 0}, {}, false},
      {"the same adapter joins another network", {7, 7}, {7, 7}, {3, 7}, true},
      {"an address of another adapter", {7, 7}, {7, 7}, {3, 9}, false},
      {"an address while there is no route", {0, 0}, {0, 0}, {0}, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(route_out_changed(row.before, row.after, row.address_changes), row.changed)
        << row.name;
  }
  EXPECT_FALSE(route_out_changed(std::nullopt, {7, 7}, {7})) << "the first reading is the baseline";
}

// A change of the route out is a tunnel change: the verified reading stops
// counting (the guard freezes at its next pass), the cache is marked and
// the checker probes at once; the first reading and a steady route mark
// nothing.
TEST(RouteWatch, ARouteChangeStartsANewEpoch) {
  World w;
  w.route = {7, 7};
  EXPECT_FALSE(w.cycle_after_verified()) << "baseline";
  EXPECT_FALSE(w.cycle_after_verified()) << "steady";
  EXPECT_EQ(w.state.reading.fresh_kind(PINNED), ReadingKind::Pinned);
  EXPECT_EQ(w.cache_marks + w.checker_wakes, 0);

  const std::uint64_t epoch = w.state.reading.epoch();
  const ProbeStart before_change = w.state.reading.begin_probe(1);
  w.route = {12, 12};
  EXPECT_TRUE(w.cycle());
  EXPECT_EQ(w.state.reading.epoch(), epoch + 1);
  EXPECT_EQ(w.state.reading.fresh_kind(PINNED), ReadingKind::None);
  EXPECT_FALSE(w.state.reading.offer(before_change, std::string(PINNED)))
      << "a probe begun on the old path proves nothing";
  EXPECT_EQ(w.cache_marks, 1);
  EXPECT_EQ(w.checker_wakes, 1);
  EXPECT_EQ(w.lines, std::vector<std::string>{ROUTE_CHANGED_LINE});

  // The new route is the baseline now; a fresh probe verifies again.
  EXPECT_FALSE(w.cycle_after_verified());
  EXPECT_EQ(w.state.reading.fresh_kind(PINNED), ReadingKind::Pinned);
  w.changes = {12};
  EXPECT_TRUE(w.cycle_after_verified()) << "an address came on the route's adapter";
  EXPECT_EQ(w.state.reading.fresh_kind(PINNED), ReadingKind::None);
  EXPECT_EQ(w.cache_marks, 2);
}

// A sleep or a wake: the window thread marked the epoch and left the rest
// due; the watcher marks the cache and wakes the checker once, without a
// second epoch of its own.
TEST(RouteWatch, ASleepOrWakeLeftDueIsMarkedOnce) {
  World w;
  w.route = {7, 7};
  w.cycle();
  w.state.reading.mark_tunnel_change();
  w.state.path_change_due = true;
  const std::uint64_t epoch = w.state.reading.epoch();
  EXPECT_TRUE(w.cycle());
  EXPECT_FALSE(w.state.path_change_due);
  EXPECT_EQ(w.state.reading.epoch(), epoch);
  EXPECT_EQ(w.cache_marks, 1);
  EXPECT_EQ(w.checker_wakes, 1);
  EXPECT_TRUE(w.lines.empty()) << "the window thread logs the sleep or wake";
  EXPECT_FALSE(w.cycle());
  EXPECT_EQ(w.cache_marks, 1);
}

// Unwoken, each cycle reads one destination in turn (the first reads all):
// a new default route shows at the next cycle, a change of the second
// destination's route alone at the cycle that reads it.
TEST(RouteWatch, TheFloorReadsOneDestinationInTurn) {
  World w;
  w.route = {7, 7};
  EXPECT_FALSE(w.cycle(false));
  EXPECT_EQ(w.reads, 2) << "the baseline reads every destination";
  w.route = {12, 12};
  EXPECT_TRUE(w.cycle(false));
  EXPECT_EQ(w.reads, 3);
  EXPECT_TRUE(w.cycle(false)) << "the second destination, read now, moved too";
  EXPECT_FALSE(w.cycle(false));
  EXPECT_FALSE(w.cycle(false));
  w.route = {12, 31};  // only the second destination routed apart
  EXPECT_FALSE(w.cycle(false)) << "the first destination's turn";
  EXPECT_TRUE(w.cycle(false));
  EXPECT_EQ(w.cache_marks, 3);
  w.route = {7, 31};
  EXPECT_TRUE(w.cycle(true)) << "a notification reads them all at once";
  EXPECT_EQ(w.reads, 10);
}

}  // namespace
}  // namespace qw
