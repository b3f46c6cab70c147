// claude-pids.txt as the PowerShell query writes it, and what detection
// makes of it.
#include "tray/apps/pid_file.hpp"

#include <gtest/gtest.h>

namespace qw {
namespace {

using Ids = std::vector<std::uint32_t>;

TEST(PidFile, ParsesLinesAndIgnoresTheRest) {
  struct Row {
    const char* name;
    std::string text;
    Ids want;
  } rows[] = {
      {"ids with CR LF, as Set-Content writes them", "123\r\n+45\r\nabc\r\n123\r\n", {123, 45, 123}},
      {"LF only and no final line end", "7\n8", {7, 8}},
      {"blanks around, empty lines", "  9 \r\n\r\n\t10\t\n\n", {9, 10}},
      {"no id at all", "", {}},
      {"nothing but a line end", "\r\n", {}},
      {"a half-written last line counts as what it says", "11\r\n1", {11, 1}},
      {"signs and junk", "-5\n+\n++6\n 1 2\n0x10\n1e3\n", {}},
      {"zero and the largest id", "0\n4294967295\n", {0, 4294967295u}},
      {"beyond 32 bits", "4294967296\n99999999999999999999\n", {}},
      {"one CR is dropped, the trim takes a second", "12\r\r\n13\r\n", {12, 13}},
      {"a CR without LF is not a line end", "14\r15\r\n", {}},
      {"UTF-16 text (NUL bytes) is not a number", std::string("1\0" "2\0", 4), {}},
  };
  for (const Row& row : rows) EXPECT_EQ(parse_pid_file(row.text), row.want) << row.name;
}

TEST(PidFile, DetectionIsAscendingAndDistinct) {
  EXPECT_EQ(merge_detected({}, parse_pid_file("123\r\n+45\r\nabc\r\n123\r\n")), (Ids{45, 123}));
  EXPECT_EQ(merge_detected({300, 45, 7}, {45, 9}), (Ids{7, 9, 45, 300}));
  EXPECT_EQ(merge_detected({5}, {}), (Ids{5}));
  EXPECT_EQ(merge_detected({}, {}), (Ids{}));
}

}  // namespace
}  // namespace qw
