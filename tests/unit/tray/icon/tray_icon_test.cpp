/*
 * Feeds hand-built TooltipInputs to choose_tooltip and compares the text and icon it returns, then
 * checks the two helpers that shape the tooltip string: the renewal suffix and the cut to a number
 * of UTF-16 units. The tooltip tests start from base() and override the fields they are about, so
 * whatever a row leaves out keeps its base value. Time is an input too, which lets the edges of
 * the time windows be hit to the second. The expected texts are written out in full, so a change
 * of wording has to be made here as well.
 */
#include "tray/icon/tray_icon.hpp"

#include <gtest/gtest.h>

namespace qw {
namespace {

// Passed in as the current time, so rows can write moments as offsets: NOW - 59 is a request made
// 59 seconds ago.
constexpr std::int64_t NOW = 1'800'000'000;

// The starting point has no ON request waiting and is not marked off. ipv6_bypass and suffix are
// left as TooltipInputs{} makes them, and the rows that don't set them expect neither a bypass
// text nor a suffix.
TooltipInputs base() {
  TooltipInputs in{};
  in.state = DisplayState::Unverified;
  in.state_again = DisplayState::Unverified;
  in.sing_box_state = SingBoxState::Running;
  in.ip = "203.0.113.7";
  in.turning_on = false;
  in.turning_on_since = 0;
  in.now = NOW;
  in.marked_off = false;
  return in;
}

// The rows fix an order of precedence. On beats a waiting ON request, and that request beats Off
// while it is younger than 60 seconds: at NOW - 59 the text is still "turning ON", at NOW - 60 the
// Off rows apply. The off mark changes only the icon when the display is On, but both text and
// icon when it is Unverified.
TEST(Tooltip, TableRowsAndIntentRule) {
  struct Row {
    const char* name;
    DisplayState state;
    SingBoxState sing_box;
    // Defaults let a row name just the fields it varies; the designated initializers fill in the
    // rest.
    bool turning_on = false;
    std::int64_t since = 0;
    bool marked_off = false;
    const char* text;
    IconKind icon;
  } rows[] = {
      {.name = "on", .state = DisplayState::On, .sing_box = SingBoxState::Running,
       .text = "sing-box proxy: ON \u2014 exit 203.0.113.7", .icon = IconKind::On},
      {.name = "on wins over turning on", .state = DisplayState::On,
       .sing_box = SingBoxState::Running, .turning_on = true, .since = NOW - 5,
       .text = "sing-box proxy: ON \u2014 exit 203.0.113.7", .icon = IconKind::On},
      {.name = "on with intent off", .state = DisplayState::On, .sing_box = SingBoxState::Running,
       .marked_off = true, .text = "sing-box proxy: ON \u2014 exit 203.0.113.7",
       .icon = IconKind::Off},
      {.name = "turning on even when Off", .state = DisplayState::Off,
       .sing_box = SingBoxState::NotRunning, .turning_on = true, .since = NOW - 59,
       .text = "sing-box proxy: turning ON \u2014 verifying exit IP\u2026",
       .icon = IconKind::TurningOn},
      {.name = "turning-on window closed at 60 s", .state = DisplayState::Off,
       .sing_box = SingBoxState::NotRunning, .turning_on = true, .since = NOW - 60,
       .text = "sing-box proxy: OFF \u2014 sing-box not running", .icon = IconKind::Off},
      {.name = "off raw exit", .state = DisplayState::Off, .sing_box = SingBoxState::Running,
       .text = "sing-box proxy: OFF \u2014 raw exit 203.0.113.7", .icon = IconKind::Off},
      {.name = "not observed counts as running", .state = DisplayState::Off,
       .sing_box = SingBoxState::NotObserved,
       .text = "sing-box proxy: OFF \u2014 raw exit 203.0.113.7", .icon = IconKind::Off},
      {.name = "off no sing-box", .state = DisplayState::Off, .sing_box = SingBoxState::NotRunning,
       .text = "sing-box proxy: OFF \u2014 sing-box not running", .icon = IconKind::Off},
      {.name = "unverified intent on", .state = DisplayState::Unverified,
       .sing_box = SingBoxState::Running,
       .text = "sing-box proxy: ON \u2014 exit unverified (proxy busy?)", .icon = IconKind::On},
      {.name = "unverified intent off", .state = DisplayState::Unverified,
       .sing_box = SingBoxState::Running, .marked_off = true,
       .text = "sing-box proxy: OFF \u2014 checking\u2026", .icon = IconKind::Off},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TooltipInputs in = base();
    // Both reads of the display get the same value, so these rows describe a display that did not
    // change in between. SecondReadOfTheDisplayDecidesTheIcon covers reads that differ.
    in.state = in.state_again = row.state;
    in.sing_box_state = row.sing_box;
    in.turning_on = row.turning_on;
    in.turning_on_since = row.since;
    in.marked_off = row.marked_off;
    const TooltipChoice choice = choose_tooltip(in);
    EXPECT_EQ(choice.text, row.text);
    EXPECT_EQ(choice.icon, row.icon);
  }
}

// An IPv6 bypass is never green: its own row, red, except while an ON
// request waits (amber) or the proxy is switched off (the OFF rows).
TEST(Tooltip, Ipv6BypassRow) {
  // Shared by the rows in which the bypass wins; the address in it has to match the one put into
  // in.ipv6_bypass below.
  const std::string row = "sing-box proxy: IPv6 BYPASS \u2014 exit 2001:db8::5 past the tunnel";
  const struct {
    const char* name;
    DisplayState state;
    bool turning_on = false;
    bool marked_off = false;
    std::string text;
    IconKind icon;
  } rows[] = {
      {.name = "display still On", .state = DisplayState::On, .text = row, .icon = IconKind::Off},
      {.name = "display Off", .state = DisplayState::Off, .text = row, .icon = IconKind::Off},
      {.name = "On wins the turning-on window too", .state = DisplayState::On, .turning_on = true,
       .text = row, .icon = IconKind::Off},
      {.name = "an ON request still waits", .state = DisplayState::Off, .turning_on = true,
       .text = "sing-box proxy: turning ON \u2014 verifying exit IP\u2026",
       .icon = IconKind::TurningOn},
      {.name = "switched off", .state = DisplayState::Off, .marked_off = true,
       .text = "sing-box proxy: OFF \u2014 raw exit 203.0.113.7", .icon = IconKind::Off},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    TooltipInputs in = base();
    in.state = in.state_again = r.state;
    in.turning_on = r.turning_on;
    // Set for every row. A request 5 seconds old is well inside the 60 second window, so
    // turning_on alone decides whether a row counts as waiting.
    in.turning_on_since = NOW - 5;
    in.marked_off = r.marked_off;
    // in.ip keeps its IPv4 value from base(), which is why the "switched off" row names that
    // address as the raw exit and not this one.
    in.ipv6_bypass = "2001:db8::5";
    const TooltipChoice choice = choose_tooltip(in);
    EXPECT_EQ(choice.text, r.text);
    EXPECT_EQ(choice.icon, r.icon);
  }
}

// With both reads Unverified and no off mark the result would be "ON — exit unverified" and the On
// icon. Here the second read alone turns the text to OFF and the icon to Off, although marked_off
// is still false.
TEST(Tooltip, SecondReadOfTheDisplayDecidesTheIcon) {
  TooltipInputs in = base();
  in.state = DisplayState::Unverified;
  in.state_again = DisplayState::Off;  // the watcher wrote Off between the reads
  const TooltipChoice choice = choose_tooltip(in);
  EXPECT_EQ(choice.text, "sing-box proxy: OFF \u2014 checking\u2026");
  EXPECT_EQ(choice.icon, IconKind::Off);

  // state_again is still Off from above, so even a first read of On must not give the On icon.
  in.state = DisplayState::On;
  EXPECT_EQ(choose_tooltip(in).icon, IconKind::Off);
}

// The suffix brings its own leading space and dot, and choose_tooltip adds no separator. An On row
// and an Unverified row stand in for the table.
TEST(Tooltip, SuffixIsAppendedToEveryRow) {
  TooltipInputs in = base();
  in.suffix = " \u00b7 renew in 10d";
  in.state = in.state_again = DisplayState::On;
  EXPECT_EQ(choose_tooltip(in).text, "sing-box proxy: ON \u2014 exit 203.0.113.7 \u00b7 renew in 10d");
  in.state = in.state_again = DisplayState::Unverified;
  in.marked_off = true;
  EXPECT_EQ(choose_tooltip(in).text, "sing-box proxy: OFF \u2014 checking\u2026 \u00b7 renew in 10d");
}

// The days shown are the whole days left plus one: 10 * DAY - 1 gives 9 + 1 = 10, and 10 * DAY
// gives 11. The urgent wording holds up to and including 432000 seconds (5 days, shown as 6d); one
// second more shows the same 6d in the calm wording. Zero seconds left already counts as expired.
TEST(RenewalSuffix, Boundaries) {
  constexpr std::int64_t DAY = 86400;
  struct Row {
    std::int64_t remaining;
    const char* text;
  } rows[] = {
      {-DAY, " \u00b7 IP EXPIRED \u2014 renew your proxy!"},
      {0, " \u00b7 IP EXPIRED \u2014 renew your proxy!"},
      {1, " \u00b7 RENEW PROXY NOW (1d left)"},
      {DAY - 1, " \u00b7 RENEW PROXY NOW (1d left)"},
      {DAY, " \u00b7 RENEW PROXY NOW (2d left)"},
      {432000, " \u00b7 RENEW PROXY NOW (6d left)"},
      {432001, " \u00b7 renew in 6d"},
      {9 * DAY, " \u00b7 renew in 10d"},
      {10 * DAY - 1, " \u00b7 renew in 10d"},
      {10 * DAY, " \u00b7 renew in 11d"},
  };
  for (const Row& row : rows) {
    // The function takes an absolute deadline, so each row's remaining time is added to NOW.
    EXPECT_EQ(renewal_suffix_text(true, NOW + row.remaining, NOW), row.text) << row.remaining;
  }
  // An empty suffix comes back both when the first argument is false, even with a deadline one day
  // away, and when there is no deadline at all.
  EXPECT_EQ(renewal_suffix_text(false, NOW + DAY, NOW), "");
  EXPECT_EQ(renewal_suffix_text(true, std::nullopt, NOW), "");
  // Extreme deadlines neither overflow nor misreport.
  EXPECT_EQ(renewal_suffix_text(true, INT64_MIN, NOW), " \u00b7 IP EXPIRED \u2014 renew your proxy!");
  // With the current time at 0 the time left is exactly INT64_MAX, so the expected day count
  // follows from the same division plus one.
  EXPECT_EQ(renewal_suffix_text(true, INT64_MAX, 0),
            " \u00b7 renew in " + std::to_string(INT64_MAX / DAY + 1) + "d");
}

// The limit is counted in UTF-16 units although input and result are UTF-8 strings, so bytes and
// units agree only for ASCII. Text within the limit comes back unchanged.
TEST(TipCut, CutsAt127Utf16UnitsCountingEachSymbolAsOne) {
  const std::string ascii(200, 'a');
  EXPECT_EQ(cut_to_utf16_units(ascii, 127), std::string(127, 'a'));
  EXPECT_EQ(cut_to_utf16_units("short", 127), "short");

  // "—", "…" and "·" are three UTF-8 bytes but one unit each.
  std::string symbols;
  for (int i = 0; i < 50; ++i) symbols += "\u2014\u2026\u00b7";  // 150 units
  // Unit 127 is the first symbol of the 43rd group, because 42 groups fill 126 units. A cut by
  // bytes would stop far earlier.
  const std::string cut = cut_to_utf16_units(symbols, 127);
  std::string want;
  for (int i = 0; i < 42; ++i) want += "\u2014\u2026\u00b7";  // 126 units
  want += "\u2014";
  EXPECT_EQ(cut, want);

  // Exactly 127 units stays whole; a character is never split.
  EXPECT_EQ(cut_to_utf16_units(std::string(127, 'x'), 127).size(), 127u);
  // The last character needs a surrogate pair, so the whole string is 126 + 2 = 128 units. Keeping
  // half a pair would make broken text, so the character goes entirely and 126 units remain.
  EXPECT_EQ(cut_to_utf16_units(std::string(126, 'x') + "\U0001F600", 127), std::string(126, 'x'));
}

}  // namespace
}  // namespace qw
