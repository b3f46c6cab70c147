// The frozen registry's counts, the verdict cache by id and creation time,
// and the file that carries frozen processes over to the next tray.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tray/guard/app_tracker.hpp"
#include "tray/guard/frozen_file.hpp"
#include "tray/guard/frozen_set.hpp"

namespace qw {
namespace {

// A handle is the process's id here; the calls are counted per id.
struct Calls {
  // The order of the calls is kept as well as the ids, so a test can check both who was touched
  // and in which sequence.
  std::vector<int> suspended, resumed;
  // While this is false the suspend call reports failure and records nothing.
  bool suspend_works = true;
  // Both lambdas hold a pointer to this object, so it has to outlive the FrozenSet that is built
  // from them.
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
  // The set gets a factory rather than a handle, and the factory counts its runs. Three freezes of
  // the same process must run it once, because only a process not yet held needs a handle.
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

  // The first thaw resumes 8 and drops its key, so the second finds nothing and returns false
  // without another resume.
  EXPECT_TRUE(set.thaw(b));
  EXPECT_FALSE(set.thaw(b));
  EXPECT_EQ(set.hold_of(b), Hold::None);
  // Only a is still held here. Its resume comes after that of b, which gives the order 8, 7 below.
  EXPECT_EQ(set.thaw_all(), (std::vector<ProcessKey>{a}));
  EXPECT_TRUE(set.thaw_all().empty());
  EXPECT_EQ(c.resumed, (std::vector<int>{8, 7}));
}

TEST(FrozenSet, ASuspendThatFailsHoldsNothingAndAnAdoptedOneIsNotSuspendedAgain) {
  Calls c;
  FrozenSet<int> set(c.calls());
  c.suspend_works = false;
  // The handle can be made but the suspend fails, so freeze returns false and no entry may stay
  // behind.
  EXPECT_FALSE(set.freeze({7, 100}, Hold::Reversible, [] { return 7; }));
  EXPECT_EQ(set.size(), 0u);
  // Adopting takes over a process that is already frozen: it is held as UntilVerified with no
  // suspend call, and adopting the same key twice leaves one entry.
  set.adopt({9, 300}, 9);
  set.adopt({9, 300}, 9);
  EXPECT_EQ(set.hold_of({9, 300}), Hold::UntilVerified);
  EXPECT_EQ(set.size(), 1u);
  EXPECT_TRUE(c.suspended.empty());
  // Held, the id names only this process: another creation time is one
  // the system had not set yet when it was first listed.
  EXPECT_EQ(set.hold_of({9, 301}), Hold::UntilVerified);
  // Suspending still fails at this point, so a true result shows that the held entry for id 9 was
  // found and no suspend was tried. The entry takes over the newer creation time, 302.
  EXPECT_TRUE(set.freeze({9, 302}, Hold::Reversible, [] { return 9; }));
  EXPECT_EQ(set.keys(), (std::vector<ProcessKey>{{9, 302}}));
  // The predicate sees the stored handle, and the return value is the number of entries dropped.
  EXPECT_EQ(set.forget([](const int& h) { return h == 9; }), 1u);
  EXPECT_TRUE(c.resumed.empty()) << "an ended process is not resumed";
}

// The second field is the same for every entry, since these tests vary only the id, the creation
// time and the image name.
ProcessEntry entry(std::uint32_t pid, std::uint64_t created, const char16_t* image) {
  return {pid, 1, created, image};
}

TEST(AppTracker, VerdictsAreKeptByIdAndCreationTime) {
  AppTracker<int> tracker;
  std::vector<std::uint32_t> examined;
  // This callback stands in for the real examination. It runs only when sync needs a verdict, so
  // the list of examined ids shows which verdicts were reused.
  AppTracker<int>::Examine examine = [&](TrackedProcess<int>& t) {
    examined.push_back(t.key.pid);
    t.verdict = t.image == MatchedImage::Claude ? AppVerdict::Matched : AppVerdict::NotMatched;
  };
  // Only 7 and 8 should reach the callback: explorer.exe is not a matched image, and 9 is left out
  // by its id although its name matches. Upper case in the name makes no difference.
  std::vector<ProcessEntry> list = {entry(4, 1, u"explorer.exe"), entry(7, 1, u"CLAUDE.EXE"),
                                    entry(8, 1, u"node.exe"), entry(9, 1, u"claude.exe")};
  tracker.sync(list, 9, examine);  // 9 is the tray itself
  tracker.sync(list, 9, examine);
  EXPECT_EQ(examined, (std::vector<std::uint32_t>{7, 8}));
  ASSERT_EQ(tracker.tracked().size(), 2u);

  // 8 ended and the system gave its id to a new node.exe (its verdict held
  // no handle); 7 ended.
  list = {entry(8, 2, u"node.exe")};
  // The key {8, 2} differs from the stored {8, 1}, so 8 is examined a third time in all for the
  // list, while 7 is dropped because it is no longer listed.
  tracker.sync(list, 9, examine);
  EXPECT_EQ(examined, (std::vector<std::uint32_t>{7, 8, 8}));
  ASSERT_EQ(tracker.tracked().size(), 1u);
  EXPECT_EQ(tracker.tracked()[0].key, (ProcessKey{8, 2}));

  // New exclusions: node.exe verdicts are made again, claude.exe ones kept.
  list = {entry(8, 2, u"node.exe"), entry(10, 3, u"claude.exe")};
  tracker.sync(list, 9, examine);
  // The sync before this adds 10 to the examined ids. After it only 8 is examined again, so the
  // list ends in 10, 8.
  tracker.forget_node_verdicts();
  tracker.sync(list, 9, examine);
  EXPECT_EQ(examined, (std::vector<std::uint32_t>{7, 8, 8, 10, 8}));
}

TEST(AppTracker, AProcessHeldOpenKeepsItsVerdictWhenItsCreationTimeSettles) {
  AppTracker<int> tracker;
  int examined = 0;
  AppTracker<int>::Examine examine = [&](TrackedProcess<int>& t) {
    ++examined;
    t.verdict = AppVerdict::Matched;
    // The stored handle is what separates this case from the reused id in the test above: an open
    // handle keeps the system from giving the id to another process.
    t.handle = 1;
  };
  const std::uint64_t unset = 0x5555555555555555ull;
  tracker.sync({entry(7, unset, u"claude.exe")}, 1, examine);
  // The same id with a new creation time updates the key in place and does not run the callback
  // again.
  tracker.sync({entry(7, 42, u"claude.exe")}, 1, examine);
  EXPECT_EQ(examined, 1);
  ASSERT_EQ(tracker.tracked().size(), 1u);
  EXPECT_EQ(tracker.tracked()[0].key, (ProcessKey{7, 42}));
}

TEST(AppTracker, APendingCommandLineIsReadAgainUntilItCountsAsUnreadable) {
  AppTracker<int> tracker;
  unsigned reads = 0;
  bool readable_at_third = true;
  AppTracker<int>::Examine examine = [&](TrackedProcess<int>& t) {
    ++reads;
    t.handle = 42;
    // A Pending verdict asks for another examination at the next sync. The count in reads already
    // includes the current one, so it is 3 during the third call.
    t.verdict = readable_at_third && t.reads == 3 ? AppVerdict::Matched : AppVerdict::Pending;
  };
  const std::vector<ProcessEntry> list = {entry(8, 1, u"node.exe")};
  // Two passes more than needed show that a Matched verdict ends the reading at 3.
  for (int pass = 0; pass < 5; ++pass) tracker.sync(list, 1, examine);
  EXPECT_EQ(reads, 3u);
  EXPECT_EQ(tracker.tracked()[0].verdict, AppVerdict::Matched);
  EXPECT_EQ(tracker.tracked()[0].handle, 42);

  AppTracker<int> slow;
  readable_at_third = false;
  reads = 0;
  // The callback answers only Pending here, so the change to Unreadable comes from the tracker
  // once PENDING_READS reads are used up. The five extra passes must not read again.
  for (unsigned pass = 0; pass < PENDING_READS + 5; ++pass) slow.sync(list, 1, examine);
  EXPECT_EQ(reads, PENDING_READS);
  EXPECT_EQ(slow.tracked()[0].verdict, AppVerdict::Unreadable);
  EXPECT_TRUE(slow.any_unreadable());
}

TEST(FrozenFile, RoundTripAndDamagedLines) {
  const std::vector<ProcessKey> keys = {{504, 134422648700768410ull}, {7, 1}};
  EXPECT_EQ(format_frozen_file(keys), "504 134422648700768410\n7 1\n");
  EXPECT_EQ(parse_frozen_file(format_frozen_file(keys)), keys);
  // Carriage returns, blank lines, outer spaces and a missing last newline are accepted. A line is
  // dropped alone, without ending the parse, when it has a non-number, a negative number, the id
  // 0, or a field count other than two.
  EXPECT_EQ(parse_frozen_file("504 12\r\n\n  7 9  \nx 1\n-3 4\n5\n6 7 8\n0 5\n9 1"),
            (std::vector<ProcessKey>{{504, 12}, {7, 9}, {9, 1}}));
  // The first id is 2^32 and the second creation time is 2^64, each one past its type's range.
  // Such a line is dropped, not wrapped to a small number that could name another process.
  EXPECT_EQ(parse_frozen_file("4294967296 1\n1 18446744073709551616\n"), std::vector<ProcessKey>{});
}

}  // namespace
}  // namespace qw
