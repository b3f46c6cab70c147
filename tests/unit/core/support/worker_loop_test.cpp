#include "core/support/worker_loop.hpp"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace qw {
namespace {

TEST(WorkerCycle, AThrowingCycleIsReportedAndTheNextOneRuns) {
  std::vector<std::string> reports;
  int completed = 0;
  const auto report = [&](const char* what) { reports.emplace_back(what); };
  EXPECT_FALSE(run_worker_cycle([] { throw std::bad_alloc(); }, report));
  EXPECT_FALSE(run_worker_cycle([] { throw 42; }, report));
  EXPECT_TRUE(run_worker_cycle([&] { ++completed; }, report));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], std::bad_alloc().what());
  EXPECT_EQ(reports[1], "unknown exception");
  EXPECT_EQ(completed, 1);
}

TEST(WorkerCycle, AFailingReportDoesNotEscapeEither) {
  EXPECT_FALSE(run_worker_cycle([] { throw std::runtime_error("cycle"); },
                                [](const char*) { throw std::runtime_error("log"); }));
}

// Ends the endless loop from its pause, as nothing in a program does.
struct StopLoop {};

TEST(WorkerLoop, EveryCycleIsPausedAfterAndAThrowingOneIsAPanicWithTheWorkersName) {
  int cycles = 0;
  std::vector<bool> pauses;
  std::vector<std::string> panics;
  try {
    run_worker_loop(
        "guard pass",
        [&] {
          ++cycles;
          if (cycles == 2) throw std::runtime_error("out of handles");
          if (cycles == 3) throw 42;
        },
        [&](bool completed) {
          pauses.push_back(completed);
          if (pauses.size() == 4) throw StopLoop{};
        },
        [&](const std::string& line) { panics.push_back(line); });
  } catch (const StopLoop&) {
  }
  EXPECT_EQ(cycles, 4);
  EXPECT_EQ(pauses, (std::vector<bool>{true, false, false, true}));
  EXPECT_EQ(panics, (std::vector<std::string>{"guard pass: out of handles",
                                              "guard pass: unknown exception"}));
}

}  // namespace
}  // namespace qw
