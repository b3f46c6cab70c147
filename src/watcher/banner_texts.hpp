// Every title and detail the banner can show.
#pragma once

#include <string>
#include <string_view>

namespace qw {

struct BannerText {
  std::string title;
  std::string detail;
};

bool operator==(const BannerText& a, const BannerText& b);

BannerText no_connectivity_text(bool tunnel_running);
BannerText proxy_off_text(std::string_view ip, std::string_view pinned);
BannerText tunnel_bypassed_text(std::string_view ip, std::string_view pinned,
                                bool tunnel_running);
// pin: the IPv6 pin, empty when none.
BannerText ipv6_bypass_text(std::string_view ipv6, std::string_view pin);
BannerText test_banner_text();
// path: where the pinned IP was looked for, as a Windows path.
BannerText config_error_text(std::string_view path);

}  // namespace qw
