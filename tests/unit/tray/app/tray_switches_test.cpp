#include "tray/app/tray_switches.hpp"

#include <gtest/gtest.h>

namespace qw {
namespace {

// Taken together the mixed rows fix the ranking: install, uninstall, doctor, kill-list, kill-now,
// state-once. Each neighbouring pair appears in some row, so swapping two table entries fails
// here.
TEST(TraySwitches, TableOrderDecidesNotArgumentOrder) {
  using C = TrayCommand;
  struct Row {
    std::vector<std::string> args;
    C want;
  } rows[] = {
      {{"vidiz-ovuv.exe"}, C::Tray},
      {{"vidiz-ovuv.exe", "--install"}, C::Install},
      {{"vidiz-ovuv.exe", "--uninstall"}, C::Uninstall},
      {{"vidiz-ovuv.exe", "--uninstall", "--install"}, C::Install},
      {{"vidiz-ovuv.exe", "--state-once", "--uninstall"}, C::Uninstall},
      {{"vidiz-ovuv.exe", "--state-once"}, C::StateOnce},
      {{"vidiz-ovuv.exe", "extra", "--state-once"}, C::StateOnce},
      // Case-sensitive and exact.
      {{"vidiz-ovuv.exe", "--Install"}, C::Tray},
      {{"vidiz-ovuv.exe", "--install "}, C::Tray},
      {{"vidiz-ovuv.exe", "--STATE-ONCE"}, C::Tray},
      // The program path counts as an argument too.
      {{"--install"}, C::Install},
      {{"vidiz-ovuv.exe", "--kill-list"}, C::KillList},
      {{"vidiz-ovuv.exe", "--kill-now"}, C::KillNow},
      // Before the single-instance check, so ahead of "--state-once".
      {{"vidiz-ovuv.exe", "--kill-now", "--state-once"}, C::KillNow},
      {{"vidiz-ovuv.exe", "--kill-now", "--kill-list"}, C::KillList},
      {{"vidiz-ovuv.exe", "--kill-now", "--install"}, C::Install},
      {{"vidiz-ovuv.exe", "--install", "--kill-now"}, C::Install},
      {{"vidiz-ovuv.exe", "--kill-list", "--uninstall"}, C::Uninstall},
      {{"vidiz-ovuv.exe", "--Kill-Now"}, C::Tray},
      {{"vidiz-ovuv.exe", "--doctor"}, C::Doctor},
      {{"vidiz-ovuv.exe", "--doctor", "--uninstall"}, C::Uninstall},
      {{"vidiz-ovuv.exe", "--doctor", "--install"}, C::Install},
      {{"vidiz-ovuv.exe", "--state-once", "--doctor"}, C::Doctor},
      {{"vidiz-ovuv.exe", "--Doctor"}, C::Tray},
      {{"vidiz-ovuv.exe", "-doctor"}, C::Tray},
      {{"--doctor"}, C::Doctor},
      {{"vidiz-ovuv.exe", "--kill-list", "--doctor"}, C::Doctor},
      {{}, C::Tray},
  };
  for (const Row& row : rows) {
    // Brackets make a trailing blank visible, as in [--install ], which is the only difference
    // between that row and a match.
    std::string joined;
    for (const auto& a : row.args) joined += "[" + a + "]";
    EXPECT_EQ(choose_tray_command(row.args), row.want) << joined;
  }
}

TEST(StateOnce, ReportsTheThreeOutcomes) {
  EXPECT_EQ(state_once_pinned_line("203.0.113.7"), "expected: 203.0.113.7\n");
  EXPECT_EQ(state_once_pinned_line(""), "expected: <none>\n");

  const auto unknown = state_once_report("203.0.113.7", std::nullopt);
  EXPECT_EQ(unknown.text, "state   : UNKNOWN (no connectivity)\n");
  EXPECT_EQ(unknown.exit_code, 2);

  const auto on = state_once_report("203.0.113.7", std::string("203.0.113.7"));
  EXPECT_EQ(on.text, "exit IP : 203.0.113.7\nstate   : ON\n");
  EXPECT_EQ(on.exit_code, 0);

  const auto off = state_once_report("203.0.113.7", std::string("198.51.100.4"));
  EXPECT_EQ(off.text, "exit IP : 198.51.100.4\nstate   : OFF\n");
  EXPECT_EQ(off.exit_code, 0);

  // Byte comparison: no normalisation of leading zeros, nothing pinned is never ON.
  EXPECT_EQ(state_once_report("10.0.0.1", std::string("010.0.0.1")).text,
            "exit IP : 010.0.0.1\nstate   : OFF\n");
  EXPECT_EQ(state_once_report("", std::string("198.51.100.4")).text,
            "exit IP : 198.51.100.4\nstate   : OFF\n");
}

TEST(StateOnce, AnIpv6BypassIsOff) {
  const std::string pinned = "203.0.113.7";
  const struct {
    const char* name;
    std::optional<std::string> ipv4;
    StateOnceIpv6 ipv6;
    const char* text;
    int exit_code;
  } rows[] = {
      {"no IPv6 path", pinned, {"", std::nullopt}, "exit IP : 203.0.113.7\nstate   : ON\n", 0},
      {"the pinned IPv6", pinned, {"2001:db8::5", "2001:DB8::5"},
       "exit IP : 203.0.113.7\nIPv6    : 2001:DB8::5 (pinned)\nstate   : ON\n", 0},
      {"a bypass", pinned, {"", "2001:db8::5"},
       "exit IP : 203.0.113.7\nIPv6    : 2001:db8::5 (BYPASS)\nstate   : OFF\n", 0},
      {"a bypass without IPv4", std::nullopt, {"2001:db8::6", "2001:db8::5"},
       "IPv6    : 2001:db8::5 (BYPASS)\nstate   : OFF\n", 0},
  };
  for (const auto& row : rows) {
    const auto got = state_once_report(pinned, row.ipv4, row.ipv6);
    EXPECT_EQ(got.text, row.text) << row.name;
    EXPECT_EQ(got.exit_code, row.exit_code) << row.name;
  }
}

}  // namespace
}  // namespace qw
