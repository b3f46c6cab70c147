// The file that carries frozen processes, and the resumes they are owed, over
// to the next tray and to the uninstall.
#include "core/domain/frozen_file.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace qw {
namespace {

TEST(FrozenFile, RoundTripAndDamagedLines) {
  const std::vector<FrozenRecord> records = {{504, 134422648700768410ull, 3}, {7, 1, 1}};
  EXPECT_EQ(format_frozen_file(records), "504 134422648700768410 3\n7 1 1\n");
  EXPECT_EQ(parse_frozen_file(format_frozen_file(records)), records);
  EXPECT_EQ(parse_frozen_file("504 12 1\r\n\n  7 9 2  \nx 1\n-3 4\n5\n6 7 8 9\n0 5 1\n9 1 1\n3 4 -1\n3 4 x"),
            (std::vector<FrozenRecord>{{504, 12, 1}, {7, 9, 2}, {9, 1, 1}}));
  EXPECT_EQ(parse_frozen_file("4294967296 1 1\n1 18446744073709551616 1\n"), std::vector<FrozenRecord>{});
  // Bytes that are no text lose only their own line (the file is read as
  // bytes, so a torn sector does not hide every frozen process).
  EXPECT_EQ(parse_frozen_file(std::string_view("504 12 1\n\xff\xfe\x00 7\n8 9 1\n", 21)),
            (std::vector<FrozenRecord>{{504, 12, 1}, {8, 9, 1}}));
}

// Too few resumes leave a process frozen for good, too many do nothing: a
// count that cannot be right is read on the side of more.
TEST(FrozenFile, ResumesOwedErrOnTheSideOfMore) {
  struct Row {
    const char* name;
    const char* line;
    unsigned resumes;
  } rows[] = {
      {"as written", "5 6 4", 4},
      {"an earlier release's two fields", "5 6", 2},
      {"zero owes one", "5 6 0", 1},
      {"the most a thread can be suspended", "5 6 127", 127},
      {"above it", "5 6 128", MAX_RESUMES_OWED},
      {"beyond any integer", "5 6 99999999999999999999999", MAX_RESUMES_OWED},
  };
  for (const Row& row : rows) {
    const std::vector<FrozenRecord> records = parse_frozen_file(row.line);
    ASSERT_EQ(records.size(), 1u) << row.name;
    EXPECT_EQ(records[0].resumes, row.resumes) << row.name;
  }
}

}  // namespace
}  // namespace qw
