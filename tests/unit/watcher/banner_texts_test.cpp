/*
 * Pins the wording of every banner text in the table, byte for byte. The builders turn the address
 * seen, the address expected and whether the tunnel process runs into a title and a detail line.
 * Whether the process runs changes only the detail, never the title.
 */
#include "watcher/banner_texts.hpp"

#include <gtest/gtest.h>

namespace {

// The dash and the dot are U+2014 and U+00B7, spelled out as bytes here so
// that a source-encoding slip in the product cannot hide.
#define DASH "\xE2\x80\x94"
// A macro rather than a constant, so that the compiler joins it with the literals beside it.
// Keeping the bytes in a literal of their own also stops a hex escape from swallowing a following
// letter or digit.
#define DOT "\xC2\xB7"

struct TextCase {
  const char* name;
  // Built while the table is being filled, so the loop below only compares.
  qw::BannerText got;
  const char* title;
  const char* detail;
};

// The address builders take the address seen first and the expected one second. Swapping them
// would still compile, and the differing sample addresses are what exposes it. The config error
// must name the path it was given, since that tells the user which file to mend.
TEST(BannerTexts, EveryCaseByTable) {
  const TextCase cases[] = {
      {"offline, tunnel running", qw::no_connectivity_text(true),
       "NO CONNECTIVITY " DASH " tunnel blackholed or Wi-Fi down",
       "sing-box.exe: RUNNING (blackholed?) " DOT " do NOT retry Claude " DOT
       " if stuck: STOP-VPN-RESTORES-INTERNET.cmd, then start-vpn.cmd"},
      {"offline, no tunnel", qw::no_connectivity_text(false),
       "NO CONNECTIVITY " DASH " tunnel blackholed or Wi-Fi down",
       "sing-box.exe: NOT RUNNING " DOT " do NOT retry Claude " DOT
       " if stuck: STOP-VPN-RESTORES-INTERNET.cmd, then start-vpn.cmd"},
      {"proxy off", qw::proxy_off_text("198.51.100.4", "203.0.113.7"),
       "PROXY IS OFF " DASH " TRAFFIC EXITS FROM RAW HK IP",
       "Exit IP 198.51.100.4 (pinned 203.0.113.7) " DOT " Claude must stay CLOSED " DOT
       " re-enable: click the tray icon " DOT " left-click: snooze"},
      {"bypassed, tunnel running", qw::tunnel_bypassed_text("198.51.100.4", "203.0.113.7", true),
       "SING-BOX DOWN " DASH " TUNNEL BYPASSED",
       "Exit IP is now 198.51.100.4 (expected 203.0.113.7) " DOT
       " sing-box.exe: RUNNING (routes misrouted?) " DOT
       " DO NOT USE tunneled apps " DASH " restart the tunnel task"},
      {"bypassed, no tunnel", qw::tunnel_bypassed_text("198.51.100.4", "203.0.113.7", false),
       "SING-BOX DOWN " DASH " TUNNEL BYPASSED",
       "Exit IP is now 198.51.100.4 (expected 203.0.113.7) " DOT " sing-box.exe: NOT RUNNING " DOT
       " DO NOT USE tunneled apps " DASH " restart the tunnel task"},
      {"test banner", qw::test_banner_text(),
       "SING-BOX DOWN " DASH " TUNNEL BYPASSED  (TEST BANNER)",
       "This is what the real warning looks like " DOT " left-click: snooze 2 min " DOT
       " right-click: quit quillon-watch"},
      {"config error", qw::config_error_text("C:\\users\\me\\.quillon-watch\\expected-exit-ip.txt"),
       "QUILLON-WATCH CONFIG ERROR",
       "No expected IP found (looked in C:\\users\\me\\.quillon-watch\\expected-exit-ip.txt) " DASH
       " fix the file or pass --ip <addr>"},
  };
  // The case name is printed on failure, because several rows share a title and the text alone
  // would not tell them apart.
  for (const auto& c : cases) {
    EXPECT_EQ(c.got.title, c.title) << c.name;
    EXPECT_EQ(c.got.detail, c.detail) << c.name;
  }
}

}  // namespace
