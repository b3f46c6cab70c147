#include "tray/base/exit_reading.hpp"

#include <gtest/gtest.h>

namespace qw {
namespace {

constexpr const char* PINNED = "198.51.100.7";
constexpr const char* RAW = "203.0.113.50";

// Two probes of one epoch, in every order of ending: the one begun later
// decides, whichever ends first. A long re-check begun as the tunnel came
// up (raw) must not overwrite the checker's later verified answer, nor an
// older pinned answer a later leak.
TEST(ReadingRecord, TheLaterBegunProbeDecides) {
  struct Row {
    const char* name;
    const char* first_begun;
    const char* second_begun;
    bool second_ends_first;
    ReadingKind expected;
  };
  const Row rows[] = {
      {"in order, raw then pinned", RAW, PINNED, false, ReadingKind::Pinned},
      {"the raw probe ends last", RAW, PINNED, true, ReadingKind::Pinned},
      {"in order, pinned then raw", PINNED, RAW, false, ReadingKind::Other},
      {"the pinned probe ends last", PINNED, RAW, true, ReadingKind::Other},
  };
  for (const Row& row : rows) {
    ReadingRecord reading;
    const ProbeStart first = reading.begin_probe();
    const ProbeStart second = reading.begin_probe();
    if (row.second_ends_first) {
      EXPECT_TRUE(reading.offer(second, std::string(row.second_begun))) << row.name;
      EXPECT_FALSE(reading.offer(first, std::string(row.first_begun))) << row.name;
    } else {
      EXPECT_TRUE(reading.offer(first, std::string(row.first_begun))) << row.name;
      EXPECT_TRUE(reading.offer(second, std::string(row.second_begun))) << row.name;
    }
    EXPECT_EQ(reading.fresh_kind(PINNED), row.expected) << row.name;
  }
}

TEST(ReadingRecord, AChangeVoidsEveryProbeBegunBeforeIt) {
  ReadingRecord reading;
  EXPECT_EQ(reading.fresh_kind(PINNED), ReadingKind::None);
  const ProbeStart before = reading.begin_probe();
  reading.mark_tunnel_change();
  EXPECT_FALSE(reading.offer(before, std::string(PINNED))) << "kept, but it does not count";
  EXPECT_EQ(reading.fresh_kind(PINNED), ReadingKind::None);
  const ProbeStart after = reading.begin_probe();
  EXPECT_TRUE(reading.offer(after, std::nullopt));
  EXPECT_EQ(reading.fresh_kind(PINNED), ReadingKind::NoConnectivity);
  EXPECT_FALSE(reading.offer(before, std::string(PINNED))) << "an older epoch never overwrites";
  EXPECT_EQ(reading.fresh_kind(PINNED), ReadingKind::NoConnectivity);
  EXPECT_EQ(reading.fresh_kind(""), ReadingKind::NoConnectivity);
}

}  // namespace
}  // namespace qw
