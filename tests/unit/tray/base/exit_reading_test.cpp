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
    // In one tick of the clock: the order of their starts decides.
    const ProbeStart first = reading.begin_probe(5000);
    const ProbeStart second = reading.begin_probe(5000);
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
  const ProbeStart before = reading.begin_probe(1000);
  reading.mark_tunnel_change();
  EXPECT_FALSE(reading.offer(before, std::string(PINNED))) << "kept, but it does not count";
  EXPECT_EQ(reading.fresh_kind(PINNED), ReadingKind::None);
  const ProbeStart after = reading.begin_probe(900);
  EXPECT_TRUE(reading.offer(after, std::nullopt));
  EXPECT_EQ(reading.fresh_kind(PINNED), ReadingKind::NoConnectivity);
  EXPECT_FALSE(reading.offer(before, std::string(PINNED))) << "an older epoch never overwrites";
  EXPECT_EQ(reading.fresh_kind(PINNED), ReadingKind::NoConnectivity);
  EXPECT_EQ(reading.fresh_kind(""), ReadingKind::NoConnectivity);
}

// Readings rank by when their probes ran. A cached answer is offered by a
// lookup that began after a re-check: it must rank at its own probe's second,
// so an old pinned answer never hides a newer raw one (nor the reverse).
TEST(ReadingRecord, ACachedAnswerRanksByItsOwnProbe) {
  constexpr std::int64_t NOW_UNIX = 1'800'000'000;
  constexpr std::uint64_t NOW_MS = 600'000;  // the monotonic clock at NOW_UNIX
  struct Row {
    const char* name;
    std::uint64_t recheck_at_ms;  // when the re-check's probe began
    const char* recheck_saw;
    std::int64_t cached_probed;   // the Unix second the cache holds
    const char* cached_ip;
    ReadingKind expected;
  };
  const Row rows[] = {
      {"an answer 20 s old under a raw re-check 5 s old", NOW_MS - 5000, RAW, NOW_UNIX - 20, PINNED,
       ReadingKind::Other},
      {"a raw answer 20 s old under a pinned re-check", NOW_MS - 5000, PINNED, NOW_UNIX - 20, RAW,
       ReadingKind::Pinned},
      {"an answer of the re-check's very second loses", NOW_MS - 5000, RAW, NOW_UNIX - 5, PINNED,
       ReadingKind::Other},
      {"an answer probed after the re-check wins", NOW_MS - 10000, RAW, NOW_UNIX - 3, PINNED,
       ReadingKind::Pinned},
      {"an entry from the future ranks as this second's", NOW_MS - 5000, RAW, NOW_UNIX + 60, PINNED,
       ReadingKind::Pinned},
  };
  for (const Row& row : rows) {
    ReadingRecord reading;
    EXPECT_TRUE(reading.offer(reading.begin_probe(row.recheck_at_ms), std::string(row.recheck_saw)))
        << row.name;
    const ProbeStart looked_up = reading.begin_probe(NOW_MS);
    const ProbeStart cached = cached_probe_start(looked_up, row.cached_probed, NOW_UNIX);
    EXPECT_EQ(cached.epoch, looked_up.epoch) << row.name;
    EXPECT_LT(cached.at_ms, looked_up.at_ms) << row.name;
    EXPECT_EQ(reading.offer(cached, std::string(row.cached_ip)),
              row.expected == reading_kind(PINNED, std::string(row.cached_ip)))
        << row.name;
    EXPECT_EQ(reading.fresh_kind(PINNED), row.expected) << row.name;
  }
}

// Ranking is by epoch first: a cached answer whose clock reads early never
// counts across a change, and a clock near zero does not wrap.
TEST(ReadingRecord, CachedStartsStayInTheirEpochAndDoNotWrap) {
  ReadingRecord reading;
  const ProbeStart looked_up = reading.begin_probe(300);
  const ProbeStart cached = cached_probe_start(looked_up, 100, 200);
  EXPECT_EQ(cached.at_ms, 0u);
  reading.mark_tunnel_change();
  EXPECT_TRUE(reading.offer(reading.begin_probe(0), std::string(RAW)));
  EXPECT_FALSE(reading.offer(cached, std::string(PINNED)));
  EXPECT_EQ(reading.fresh_kind(PINNED), ReadingKind::Other);
}

}  // namespace
}  // namespace qw
