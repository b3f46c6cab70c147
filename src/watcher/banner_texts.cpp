#include "watcher/banner_texts.hpp"

namespace qw {

bool operator==(const BannerText& a, const BannerText& b) {
  return a.title == b.title && a.detail == b.detail;
}

BannerText no_connectivity_text(bool tunnel_running) {
  // The probe's failure alone does not tell the two causes apart; a running process hints at a
  // blackholed tunnel.
  const std::string word = tunnel_running ? "RUNNING (blackholed?)" : "NOT RUNNING";
  return {"NO CONNECTIVITY — tunnel blackholed or Wi-Fi down",
          "sing-box.exe: " + word +
              " · do NOT retry Claude · if stuck: STOP-VPN-RESTORES-INTERNET.cmd, then "
              "start-vpn.cmd"};
}

BannerText proxy_off_text(std::string_view ip, std::string_view pinned) {
  return {"PROXY IS OFF — TRAFFIC EXITS FROM RAW HK IP",
          "Exit IP " + std::string(ip) + " (pinned " + std::string(pinned) +
              ") · Claude must stay CLOSED · re-enable: click the tray icon · left-click: snooze"};
}

BannerText tunnel_bypassed_text(std::string_view ip, std::string_view pinned,
                                bool tunnel_running) {
  const std::string word = tunnel_running ? "RUNNING (routes misrouted?)" : "NOT RUNNING";
  return {"SING-BOX DOWN — TUNNEL BYPASSED",
          "Exit IP is now " + std::string(ip) + " (expected " + std::string(pinned) +
              ") · sing-box.exe: " + word +
              " · DO NOT USE tunneled apps — restart the tunnel task"};
}

BannerText ipv6_bypass_text(std::string_view ipv6, std::string_view pin) {
  const std::string pinned = pin.empty() ? "nothing pinned for IPv6" : "pinned " + std::string(pin);
  return {"IPv6 BYPASS — TRAFFIC LEAVES PAST THE TUNNEL",
          "IPv6 exit " + std::string(ipv6) + " (" + pinned +
              ") · carry IPv6 in the tunnel and pin its exit, or turn IPv6 off on the adapter"};
}

// The snooze time is literal text: changing SNOOZE_SECS does not change it.
BannerText test_banner_text() {
  return {"SING-BOX DOWN — TUNNEL BYPASSED  (TEST BANNER)",
          "This is what the real warning looks like · left-click: snooze 2 min · right-click: "
          "quit quillon-watch"};
}

BannerText config_error_text(std::string_view path) {
  return {"QUILLON-WATCH CONFIG ERROR",
          "No expected IP found (looked in " + std::string(path) +
              ") — fix the file or pass --ip <addr>"};
}

}  // namespace qw
