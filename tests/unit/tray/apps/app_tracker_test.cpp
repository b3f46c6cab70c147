// The verdict cache by id and creation time.
#include "tray/apps/app_tracker.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace qw {
namespace {

ProcessEntry entry(std::uint32_t pid, std::uint64_t created, const char16_t* image) {
  return {pid, 1, created, image};
}

TEST(AppTracker, VerdictsAreKeptByIdAndCreationTime) {
  AppTracker<int> tracker;
  std::vector<std::uint32_t> examined;
  AppTracker<int>::Examine examine = [&](TrackedProcess<int>& t) {
    examined.push_back(t.key.pid);
    t.verdict = t.image == MatchedImage::Named ? AppVerdict::Matched : AppVerdict::NotMatched;
  };
  std::vector<ProcessEntry> list = {entry(4, 1, u"explorer.exe"), entry(7, 1, u"CLAUDE.EXE"),
                                    entry(8, 1, u"node.exe"), entry(9, 1, u"claude.exe")};
  tracker.sync(list, 9, examine);  // 9 is the tray itself
  tracker.sync(list, 9, examine);
  EXPECT_EQ(examined, (std::vector<std::uint32_t>{7, 8}));
  ASSERT_EQ(tracker.tracked().size(), 2u);

  // 8 ended and the system gave its id to a new node.exe (its verdict held
  // no handle); 7 ended.
  list = {entry(8, 2, u"node.exe")};
  tracker.sync(list, 9, examine);
  EXPECT_EQ(examined, (std::vector<std::uint32_t>{7, 8, 8}));
  ASSERT_EQ(tracker.tracked().size(), 1u);
  EXPECT_EQ(tracker.tracked()[0].key, (ProcessKey{8, 2}));

  // New exclusions: node.exe verdicts are made again, claude.exe ones kept.
  list = {entry(8, 2, u"node.exe"), entry(10, 3, u"claude.exe")};
  tracker.sync(list, 9, examine);
  tracker.forget_marked_verdicts();
  tracker.sync(list, 9, examine);
  EXPECT_EQ(examined, (std::vector<std::uint32_t>{7, 8, 8, 10, 8}));
}

TEST(AppTracker, AProcessHeldOpenKeepsItsVerdictWhenItsCreationTimeSettles) {
  AppTracker<int> tracker;
  int examined = 0;
  AppTracker<int>::Examine examine = [&](TrackedProcess<int>& t) {
    ++examined;
    t.verdict = AppVerdict::Matched;
    t.handle = 1;
  };
  const std::uint64_t unset = 0x5555555555555555ull;
  tracker.sync({entry(7, unset, u"claude.exe")}, 1, examine);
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
    t.verdict = readable_at_third && t.reads == 3 ? AppVerdict::Matched : AppVerdict::Pending;
  };
  const std::vector<ProcessEntry> list = {entry(8, 1, u"node.exe")};
  for (int pass = 0; pass < 5; ++pass) tracker.sync(list, 1, examine);
  EXPECT_EQ(reads, 3u);
  EXPECT_EQ(tracker.tracked()[0].verdict, AppVerdict::Matched);
  EXPECT_EQ(tracker.tracked()[0].handle, 42);

  AppTracker<int> slow;
  readable_at_third = false;
  reads = 0;
  for (unsigned pass = 0; pass < PENDING_READS + 5; ++pass) slow.sync(list, 1, examine);
  EXPECT_EQ(reads, PENDING_READS);
  EXPECT_EQ(slow.tracked()[0].verdict, AppVerdict::Unreadable);
  EXPECT_TRUE(slow.any_unreadable());
}

// A list of the user's own: only its images are tracked, each as its entry
// says; a changed list has every process examined again.
TEST(AppTracker, TracksTheGuardedListsImages) {
  AppTracker<int> tracker;
  std::vector<std::pair<std::uint32_t, MatchedImage>> examined;
  AppTracker<int>::Examine examine = [&](TrackedProcess<int>& t) {
    examined.emplace_back(t.key.pid, t.image);
    t.verdict = AppVerdict::Matched;
  };
  const std::vector<ProcessEntry> list = {entry(4, 1, u"claude.exe"), entry(5, 1, u"Cursor.exe"),
                                          entry(6, 1, u"node.exe"), entry(7, 1, u"python.exe")};
  tracker.set_guarded_apps(parse_guarded_apps("cursor.exe\nnode.exe | my-agent\n"));
  tracker.sync(list, 1, examine);
  tracker.sync(list, 1, examine);
  using P = std::pair<std::uint32_t, MatchedImage>;
  EXPECT_EQ(examined, (std::vector<P>{{5, MatchedImage::Named}, {6, MatchedImage::Marked}}));

  // The same list again keeps the verdicts; another one drops them.
  tracker.set_guarded_apps(parse_guarded_apps("cursor.exe\nnode.exe | my-agent\n"));
  tracker.sync(list, 1, examine);
  EXPECT_EQ(examined.size(), 2u);
  tracker.set_guarded_apps(default_guarded_apps());
  tracker.sync(list, 1, examine);
  EXPECT_EQ(examined, (std::vector<P>{{5, MatchedImage::Named}, {6, MatchedImage::Marked},
                                      {4, MatchedImage::Named}, {6, MatchedImage::Marked}}));
}

}  // namespace
}  // namespace qw
