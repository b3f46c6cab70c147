/*
 * Checks that run_worker_cycle lets no exception out: it returns true when the cycle finishes, and
 * false after a throw, whose text goes to the report callback.
 */
#include "tray/shell/worker_cycle.hpp"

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
  // An int has no what(), so the report gets a fixed text instead.
  EXPECT_FALSE(run_worker_cycle([] { throw 42; }, report));
  EXPECT_TRUE(run_worker_cycle([&] { ++completed; }, report));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], std::bad_alloc().what());
  EXPECT_EQ(reports[1], "unknown exception");
  EXPECT_EQ(completed, 1);
}

TEST(WorkerCycle, AFailingReportDoesNotEscapeEither) {
  // Both the cycle and its report throw here, and the caller still gets a plain false.
  EXPECT_FALSE(run_worker_cycle([] { throw std::runtime_error("cycle"); },
                                [](const char*) { throw std::runtime_error("log"); }));
}

}  // namespace
}  // namespace qw
