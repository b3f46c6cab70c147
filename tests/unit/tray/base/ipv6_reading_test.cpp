/*
 * Checks how a looked-up IPv6 exit address is recorded and judged against the pinned one. A lookup
 * takes a start mark from begin with the current epoch, and offer hands in its result with the
 * epoch at its end, which may be refused. The kind and the bypassing address are worked out when
 * asked for, from the stored reading, the pin and the epoch given then. Whether checking is on
 * overrides all of that.
 */
#include "tray/base/ipv6_reading.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qw {
namespace {

constexpr const char* PIN = "2001:db8::1";
// Differs from PIN in the last group alone. Both lie in 2001:db8::/32, the range reserved for
// documentation.
constexpr const char* OTHER = "2001:db8::5";

// None and NoPath must stay apart: having read nothing is not clean, while having read that there
// is no path is.
TEST(Ipv6Reading, OnlyNoPathAndThePinAreClean) {
  EXPECT_FALSE(ipv6_clean(Ipv6Kind::None));
  EXPECT_TRUE(ipv6_clean(Ipv6Kind::NoPath));
  EXPECT_TRUE(ipv6_clean(Ipv6Kind::Pinned));
  EXPECT_FALSE(ipv6_clean(Ipv6Kind::Bypass));
}

// One reading taken in the current epoch, against the pin.
TEST(Ipv6Reading, AFreshReadingAgainstThePin) {
  const struct {
    const char* name;
    const char* pin;
    // nullopt is a finished lookup that found no path, which still counts as a reading.
    std::optional<std::string> ip;
    Ipv6Kind kind;
    std::string bypass = "";
  } rows[] = {
      {"no IPv6 path out", PIN, std::nullopt, Ipv6Kind::NoPath},
      {"the pin", PIN, PIN, Ipv6Kind::Pinned},
      {"the pin written another way", PIN, "2001:0db8:0:0::0001", Ipv6Kind::Pinned},
      {"another exit", PIN, OTHER, Ipv6Kind::Bypass, OTHER},
      {"an exit with nothing pinned", "", OTHER, Ipv6Kind::Bypass, OTHER},
      {"no path with nothing pinned", "", std::nullopt, Ipv6Kind::NoPath},
  };
  // Epoch 3 is used throughout, so freshness cannot decide a row. 2001:0db8:0:0::0001 counts as
  // the pin because addresses are compared by value, not by spelling. With an empty pin, an
  // address found is a bypass.
  for (const auto& row : rows) {
    Ipv6ReadingRecord record;
    record.set_checking(true);
    EXPECT_TRUE(record.offer(record.begin(3), row.ip, 3)) << row.name;
    EXPECT_EQ(record.fresh_kind(3, row.pin), row.kind) << row.name;
    EXPECT_EQ(record.fresh_bypass(3, row.pin), row.bypass) << row.name;
  }
}

TEST(Ipv6Reading, WithTheCheckOffEveryReadingIsNoPath) {
  Ipv6ReadingRecord record;
  record.set_checking(true);
  record.offer(record.begin(0), std::string(OTHER), 0);
  // The stored address would be a bypass with the check on; switching it off is enough to make the
  // answer NoPath with no bypass address.
  record.set_checking(false);
  EXPECT_EQ(record.fresh_kind(0, PIN), Ipv6Kind::NoPath);
  EXPECT_EQ(record.fresh_bypass(0, PIN), "");
  // A new record starts with the check off, hence NoPath here, while the next test switches it on
  // and gets None.
  Ipv6ReadingRecord unread;
  EXPECT_EQ(unread.fresh_kind(0, PIN), Ipv6Kind::NoPath) << "nothing read, check off";
}

// A reading whose lookup began before the last tunnel change is none.
TEST(Ipv6Reading, AReadingOfAnEarlierEpochCountsAsNone) {
  Ipv6ReadingRecord record;
  record.set_checking(true);
  EXPECT_EQ(record.fresh_kind(0, PIN), Ipv6Kind::None) << "nothing read yet";
  const Ipv6ProbeStart start = record.begin(4);
  EXPECT_FALSE(record.offer(start, std::string(OTHER), 5)) << "a change came during the lookup";
  EXPECT_EQ(record.fresh_kind(5, PIN), Ipv6Kind::None);
  EXPECT_EQ(record.fresh_bypass(5, PIN), "");
  EXPECT_TRUE(record.offer(record.begin(5), std::string(PIN), 5));
  EXPECT_EQ(record.fresh_kind(5, PIN), Ipv6Kind::Pinned);
  // Nothing was called on the record since epoch 5: the query compares epochs itself, so a stored
  // reading goes stale as soon as the epoch moves on.
  EXPECT_EQ(record.fresh_kind(6, PIN), Ipv6Kind::None) << "a change after it";
}

// Two lookups in flight: the one begun later decides, whichever ends first,
// and one of an earlier epoch never replaces one of a later.
TEST(Ipv6Reading, TheLaterBegunLookupDecides) {
  for (const bool later_ends_first : {false, true}) {
    SCOPED_TRACE(later_ends_first ? "the later ends first" : "in order");
    Ipv6ReadingRecord record;
    record.set_checking(true);
    const Ipv6ProbeStart earlier = record.begin(2);
    // Both marks carry epoch 2, so the order of the begin calls is all that can rank them.
    const Ipv6ProbeStart later = record.begin(2);
    if (later_ends_first) {
      EXPECT_TRUE(record.offer(later, std::string(PIN), 2));
      EXPECT_FALSE(record.offer(earlier, std::string(OTHER), 2));
    } else {
      // Accepted, since nothing begun later has ended yet; the later result then replaces it.
      EXPECT_TRUE(record.offer(earlier, std::string(OTHER), 2));
      EXPECT_TRUE(record.offer(later, std::string(PIN), 2));
    }
    EXPECT_EQ(record.fresh_kind(2, PIN), Ipv6Kind::Pinned);
  }
  Ipv6ReadingRecord record;
  record.set_checking(true);
  const Ipv6ProbeStart old_epoch = record.begin(1);
  EXPECT_TRUE(record.offer(record.begin(2), std::string(PIN), 2));
  // The refusal must also leave the stored reading alone, or the kind below would turn to Bypass.
  EXPECT_FALSE(record.offer(old_epoch, std::string(OTHER), 2));
  EXPECT_EQ(record.fresh_kind(2, PIN), Ipv6Kind::Pinned);
}

}  // namespace
}  // namespace qw
