// The file that carries frozen processes over to the next tray.
#include "tray/guard/frozen_file.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace qw {
namespace {

TEST(FrozenFile, RoundTripAndDamagedLines) {
  const std::vector<ProcessKey> keys = {{504, 134422648700768410ull}, {7, 1}};
  EXPECT_EQ(format_frozen_file(keys), "504 134422648700768410\n7 1\n");
  EXPECT_EQ(parse_frozen_file(format_frozen_file(keys)), keys);
  EXPECT_EQ(parse_frozen_file("504 12\r\n\n  7 9  \nx 1\n-3 4\n5\n6 7 8\n0 5\n9 1"),
            (std::vector<ProcessKey>{{504, 12}, {7, 9}, {9, 1}}));
  EXPECT_EQ(parse_frozen_file("4294967296 1\n1 18446744073709551616\n"), std::vector<ProcessKey>{});
  // Bytes that are no text lose only their own line (the file is read as
  // bytes, so a torn sector does not hide every frozen process).
  EXPECT_EQ(parse_frozen_file(std::string_view("504 12\n\xff\xfe\x00 7\n8 9\n", 17)),
            (std::vector<ProcessKey>{{504, 12}, {8, 9}}));
}

}  // namespace
}  // namespace qw
