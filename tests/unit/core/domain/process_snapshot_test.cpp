// Which of the listed processes the suite counts as this user's.
#include "core/domain/process_snapshot.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qw {
namespace {

// Another user's sing-box.exe or claude.exe is not this user's; a
// sing-box.exe of the services' session (a task run as SYSTEM) is the
// machine's tunnel, but nothing else of that session counts.
TEST(ProcessRecords, OnlyTheCallersSessionCounts) {
  const std::vector<ProcessEntry> all = {
      {0, 0, 0, u""},         {4, 0, 1, u"System"},           {100, 1, 2, u"sing-box.exe"},
      {200, 2, 3, u"sing-box.exe"}, {300, 1, 4, u"vidiz-ovuv.exe"}, {400, 2, 5, u"claude.exe"},
      {500, 0, 6, u"Sing-Box.EXE"}, {600, 0, 7, u"claude.exe"},     {700, 0, 8, u"node.exe"}};
  const auto own = own_session_entries(all, 300);
  ASSERT_TRUE(own);
  std::vector<std::uint32_t> pids;
  for (const ProcessEntry& e : *own) pids.push_back(e.pid);
  EXPECT_EQ(pids, (std::vector<std::uint32_t>{100, 300, 500}));
  EXPECT_FALSE(own_session_entries(all, 999)) << "a list without the caller is no list";
}

}  // namespace
}  // namespace qw
