// The notifications' collapsing, spacing and the quiet after the user's OFF.
#include "tray/base/notices.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qw {
namespace {

// For UserOff the loop reads just the time; kind and count are there to fill the row.
struct Event {
  std::uint64_t at_ms;
  enum { Note, UserOff } what;
  NoticeKind kind;
  unsigned count;
};

// Each row: events, then the texts shown when the box is looked at every
// 100 ms up to until_ms, with the time each was shown.
TEST(Notices, BurstsCollapseAndNotificationsAreSpaced) {
  using K = NoticeKind;
  // A burst shows 1500 ms after its first note, not its last: notes at 1000, 1200 and 1400 show at
  // 2500, their counts added up to 1 + 1 + 3 = 5. Notifications are 5000 ms apart: after one at
  // 1500, a note made at 2000 waits until 6500. A freeze noted 9000 ms after the user's OFF is
  // still dropped, one noted after 12000 ms shows.
  const struct Row {
    const char* name;
    std::vector<Event> events;
    std::uint64_t until_ms;
    std::vector<std::pair<std::uint64_t, std::string>> shown;
  } rows[] = {
      {"one freeze shows after the burst time",
       {{1000, Event::Note, K::Frozen, 1}},
       5000,
       {{2500, "1 app frozen \u2014 the exit IP is not verified"}}},
      {"a burst of freezes is one notification",
       {{1000, Event::Note, K::Frozen, 1}, {1200, Event::Note, K::Frozen, 1},
        {1400, Event::Note, K::Frozen, 3}},
       5000,
       {{2500, "5 apps frozen \u2014 the exit IP is not verified"}}},
      {"kinds of one burst are joined in their order",
       {{0, Event::Note, K::Frozen, 2}, {100, Event::Note, K::TunnelDropped, 1},
        {200, Event::Note, K::TunnelDropped, 1}},
       3000,
       {{1500, "2 apps frozen \u2014 the exit IP is not verified; The tunnel dropped \u2014 "
               "sing-box is not running"}}},
      {"a second burst waits for the spacing",
       {{0, Event::Note, K::Frozen, 2}, {2000, Event::Note, K::Thawed, 2}},
       10000,
       {{1500, "2 apps frozen \u2014 the exit IP is not verified"},
        {6500, "2 apps thawed \u2014 the exit IP is verified"}}},
      {"closes right after the user's OFF are the user's own",
       {{0, Event::UserOff, K::ClosedWhileOff, 0}, {300, Event::Note, K::ClosedWhileOff, 2}},
       5000,
       {}},
      {"the user's OFF drops a pending close but not a freeze",
       {{0, Event::Note, K::ClosedUnverified, 1}, {0, Event::Note, K::Frozen, 1},
        {500, Event::UserOff, K::ClosedWhileOff, 0}},
       5000,
       {{1500, "1 app frozen \u2014 the exit IP is not verified"}}},
      {"freezes right after the user's OFF are the user's own",
       {{0, Event::UserOff, K::ClosedWhileOff, 0}, {300, Event::Note, K::Frozen, 1},
        {9000, Event::Note, K::Frozen, 1}},
       15000,
       {}},
      {"a freeze after the quiet time shows",
       {{0, Event::UserOff, K::ClosedWhileOff, 0}, {12000, Event::Note, K::Frozen, 1}},
       20000,
       {{13500, "1 app frozen \u2014 the exit IP is not verified"}}},
      {"a close after the quiet time shows",
       {{0, Event::UserOff, K::ClosedWhileOff, 0}, {12000, Event::Note, K::ClosedWhileOff, 1}},
       20000,
       {{13500, "1 app closed \u2014 the proxy is off"}}},
      {"a count of 0 is nothing", {{0, Event::Note, K::Frozen, 0}}, 5000, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    NoticeBox box;
    std::vector<std::pair<std::uint64_t, std::string>> shown;
    std::size_t next = 0;
    // Event times and expected times are multiples of 100, so the steps meet them exactly and add
    // no delay.
    for (std::uint64_t now = 0; now <= row.until_ms; now += 100) {
      // Events go in before the box is asked, because note takes no time: the box learns the time
      // from take_due in the same step. next does not go back, so an event is delivered once, and
      // a row's events must be in order of time.
      for (; next < row.events.size() && row.events[next].at_ms <= now; ++next) {
        const Event& e = row.events[next];
        if (e.what == Event::Note) {
          box.note(e.kind, e.count);
        } else {
          box.user_off(e.at_ms);
        }
      }
      if (const auto due = box.take_due(now)) shown.emplace_back(now, notice_text(*due));
    }
    // The whole list is compared, so a notification too many, too late or missing up to until_ms
    // fails the row.
    EXPECT_EQ(shown, row.shown);
  }
}

}  // namespace
}  // namespace qw
