// The frozen registry's counts: suspended at most once, resumed exactly once.
#include "tray/apps/frozen_set.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace qw {
namespace {

// A handle is the process's id here; the calls are counted per id.
struct Calls {
  std::vector<int> suspended, resumed;
  bool suspend_works = true;
  FreezeCalls<int> calls() {
    return {[this](const int& h) {
              if (suspend_works) suspended.push_back(h);
              return suspend_works;
            },
            [this](const int& h) { resumed.push_back(h); }};
  }
};

TEST(FrozenSet, SuspendedAtMostOnceResumedExactlyOnce) {
  Calls c;
  FrozenSet<int> set(c.calls());
  const ProcessKey a{7, 100}, b{8, 200};
  int handles_made = 0;
  auto handle = [&](int h) { return [&handles_made, h] { ++handles_made; return h; }; };
  EXPECT_TRUE(set.freeze(a, Hold::Reversible, handle(7)));
  EXPECT_TRUE(set.freeze(a, Hold::UntilVerified, handle(7)));  // a second freezer
  EXPECT_TRUE(set.freeze(a, Hold::Reversible, handle(7)));     // never weakens the hold
  EXPECT_EQ(set.hold_of(a), Hold::UntilVerified);
  EXPECT_EQ(handles_made, 1);
  EXPECT_TRUE(set.freeze(b, Hold::Reversible, handle(8)));
  EXPECT_EQ(c.suspended, (std::vector<int>{7, 8}));
  EXPECT_EQ(set.count(Hold::UntilVerified), 1u);
  EXPECT_EQ(set.count(Hold::Reversible), 1u);

  EXPECT_TRUE(set.thaw(b));
  EXPECT_FALSE(set.thaw(b));
  EXPECT_EQ(set.hold_of(b), Hold::None);
  EXPECT_EQ(set.thaw_all(), (std::vector<ProcessKey>{a}));
  EXPECT_TRUE(set.thaw_all().empty());
  EXPECT_EQ(c.resumed, (std::vector<int>{8, 7}));
}

// The apps among the held, for a notification: a descendant frozen with its
// app is no app of its own; one taken back from an earlier run counts as one.
TEST(FrozenSet, AppsCountLeavesOutDescendants) {
  Calls c;
  FrozenSet<int> set(c.calls());
  EXPECT_TRUE(set.freeze({7, 100}, Hold::UntilVerified, [] { return 7; }));
  EXPECT_TRUE(set.freeze({8, 110}, Hold::UntilVerified, [] { return 8; }, true));
  EXPECT_TRUE(set.freeze({9, 120}, Hold::UntilVerified, [] { return 9; }, true));
  set.adopt({10, 90}, 10, 1);
  EXPECT_EQ(set.size(), 4u);
  EXPECT_EQ(set.apps(), 2u);
  EXPECT_TRUE(set.thaw({7, 100}));
  EXPECT_EQ(set.apps(), 1u);
  set.thaw_all();
  EXPECT_EQ(set.apps(), 0u);
}

TEST(FrozenSet, ASuspendThatFailsHoldsNothingAndAnAdoptedOneIsHeldByItsId) {
  Calls c;
  FrozenSet<int> set(c.calls());
  c.suspend_works = false;
  EXPECT_FALSE(set.freeze({7, 100}, Hold::Reversible, [] { return 7; }));
  EXPECT_EQ(set.size(), 0u);
  set.adopt({9, 300}, 9, 1);
  set.adopt({9, 300}, 9, 1);
  EXPECT_EQ(set.hold_of({9, 300}), Hold::UntilVerified);
  EXPECT_EQ(set.size(), 1u);
  EXPECT_TRUE(c.suspended.empty()) << "its suspend failed, it is held all the same";
  // Held, the id names only this process: another creation time is one
  // the system had not set yet when it was first listed.
  EXPECT_EQ(set.hold_of({9, 301}), Hold::UntilVerified);
  EXPECT_TRUE(set.freeze({9, 302}, Hold::Reversible, [] { return 9; }));
  EXPECT_EQ(set.keys(), (std::vector<ProcessKey>{{9, 302}}));
  EXPECT_EQ(set.forget([](const int& h) { return h == 9; }), 1u);
  EXPECT_TRUE(c.resumed.empty()) << "an ended process is not resumed";
}

// A process taken back from an earlier run ends up suspended and, thawed,
// running, whatever that run left it as: suspended, never suspended (it
// ended between writing the file and the suspend) or resumed already (it
// ended before it wrote the file again). Counts as the system keeps them.
TEST(FrozenSet, AnAdoptedProcessIsFrozenAndThawsWhateverTheEarlierRunLeft) {
  for (const int left_count : {1, 0}) {
    int count = left_count;
    FrozenSet<int> set(FreezeCalls<int>{[&count](const int&) { return ++count, true; },
                                        [&count](const int&) { count = count > 0 ? count - 1 : 0; }});
    set.adopt({9, 300}, 9, 1);
    EXPECT_GE(count, 1) << "left at " << left_count;
    EXPECT_TRUE(set.freeze({9, 300}, Hold::Reversible, [] { return 9; }));
    EXPECT_GE(count, 1) << "not suspended again, left at " << left_count;
    EXPECT_TRUE(set.thaw({9, 300}));
    EXPECT_EQ(count, 0) << "left at " << left_count;
  }
}

// Three trays take a process back one after another, each ending before a
// verified-on, frozen-pids.txt carried between them as the trays write it
// (one resume more written down before each take-back's suspend): the last
// one's thaw leaves it running. With a tray that ended between writing and
// suspending, one resume too many is made, which does nothing.
TEST(FrozenSet, AChainOfThreeTraysThawsTheProcessForGood) {
  for (const bool second_ends_before_its_suspend : {false, true}) {
    int count = 0;  // the system's suspend count of the process
    const FreezeCalls<int> system{[&count](const int&) { return ++count, true; },
                                  [&count](const int&) { count = count > 0 ? count - 1 : 0; }};
    const ProcessKey key{9, 300};
    std::string file;
    {
      FrozenSet<int> first(system);
      file = format_frozen_file({{key.pid, key.created, 1}});
      EXPECT_TRUE(first.freeze(key, Hold::Reversible, [] { return 9; }));
      file = format_frozen_file(first.records());
    }
    for (int tray = 2; tray <= 3; ++tray) {
      const std::vector<FrozenRecord> records = parse_frozen_file(file);
      ASSERT_EQ(records.size(), 1u);
      file = format_frozen_file(with_one_more_resume(records));
      if (tray == 2 && second_ends_before_its_suspend) continue;
      FrozenSet<int> next(system);
      next.adopt(key, 9, records[0].resumes);
      file = format_frozen_file(next.records());
      if (tray == 3) {
        EXPECT_GE(count, 1);
        EXPECT_TRUE(next.thaw(key));
        EXPECT_EQ(count, 0) << "suspended " << count << " times after the last tray's thaw";
      }
    }
  }
}

// A take-back whose extra resume could not be written down adds no suspend:
// a tray after it would not know to undo one.
TEST(FrozenSet, ATakeBackThatCouldNotBeWrittenDownSuspendsNoFurther) {
  int count = 2;  // left by two trays
  FrozenSet<int> set(FreezeCalls<int>{[&count](const int&) { return ++count, true; },
                                      [&count](const int&) { count = count > 0 ? count - 1 : 0; }});
  set.adopt({9, 300}, 9, 2, false);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(set.records(), (std::vector<FrozenRecord>{{9, 300, 2}}));
  EXPECT_TRUE(set.thaw({9, 300}));
  EXPECT_EQ(count, 0);
}

// Wine lists a process it is still creating with a time not yet set: the
// time its handle shows later is the one kept for the next tray.
TEST(FrozenSet, TheCreationTimeKeptIsTheOneTheHandleShows) {
  Calls c;
  FrozenSet<int> set(c.calls());
  EXPECT_TRUE(set.freeze({9, 0x5555555555555555ull}, Hold::UntilVerified, [] { return 9; }));
  EXPECT_FALSE(set.refresh_created([](const int&) { return std::optional<std::uint64_t>(); }));
  EXPECT_TRUE(set.refresh_created([](const int&) { return std::optional<std::uint64_t>(700); }));
  EXPECT_EQ(set.keys(), (std::vector<ProcessKey>{{9, 700}}));
  EXPECT_FALSE(set.refresh_created([](const int&) { return std::optional<std::uint64_t>(700); }));
  EXPECT_EQ(set.hold_of({9, 700}), Hold::UntilVerified);
}

}  // namespace
}  // namespace qw
