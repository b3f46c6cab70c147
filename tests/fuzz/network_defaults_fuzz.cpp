// The readers of netsh's and reg's output (the capture files that the
// defaults check and the doctor read back) and of the tunnel's config.json.
// The programs read those files with read_text_file (valid UTF-8 or
// nothing); the readers get raw bytes here, a superset. Oracle: a search of
// its own that folds ASCII case.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "tray/defaults/network_defaults.hpp"
#include "tray/doctor/doctor.hpp"

namespace {

bool contains_folded(std::string_view text, std::string_view lower_word) {
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return std::search(text.begin(), text.end(), lower_word.begin(), lower_word.end(),
                     [&](char a, char b) { return fold(a) == b; }) != text.end();
}

constexpr const char* CC_FILE = "C:\\Quillon\\enforce-cc.txt";
constexpr const char* WEBRTC_FILE = "C:\\Quillon\\enforce-webrtc.txt";
constexpr std::size_t HIVES = std::size(qw::POLICY_HIVE_PREFIXES);
constexpr std::size_t WEBRTC_QUERIES = std::size(qw::BROWSER_POLICIES) * HIVES;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string netsh = in.ConsumeRandomLengthString(512);
  std::array<std::string, WEBRTC_QUERIES> reg;
  for (std::string& output : reg) output = in.ConsumeRandomLengthString(256);
  const std::string config = in.ConsumeRemainingBytesAsString();

  const bool bbr = contains_folded(netsh, "bbr");
  QW_FUZZ_CHECK(qw::output_names_bbr(netsh) == bbr);
  const qw::CongestionVerdict want_verdict =
      bbr ? qw::CongestionVerdict::Bbr
          : contains_folded(netsh, "cubic") ? qw::CongestionVerdict::Cubic : qw::CongestionVerdict::Unknown;
  QW_FUZZ_CHECK(qw::congestion_verdict(netsh) == want_verdict);
  for (const std::string& output : reg) {
    QW_FUZZ_CHECK(qw::output_blocks_webrtc(output) == contains_folded(output, "disable_non_proxied_udp"));
  }
  QW_FUZZ_CHECK(qw::bypass_rules_present(config) ==
                (config.find("windowsupdate.com") != std::string::npos &&
                 config.find("api.onedrive.com") != std::string::npos));

  // The whole check on these outputs: BBR first, then every browser under
  // both hives, stopping at the first browser that has the policy in neither.
  std::vector<std::string> asked;
  const qw::CapturedQuery cc_query = [&](const std::string& line) {
    asked.push_back(line);
    return netsh;
  };
  std::size_t next_reg = 0;
  const qw::CapturedQuery webrtc_query = [&](const std::string& line) {
    asked.push_back(line);
    return next_reg < reg.size() ? reg[next_reg++] : std::string();
  };
  const bool hold = qw::network_defaults_hold(CC_FILE, WEBRTC_FILE, cc_query, webrtc_query);

  std::vector<std::string> want_asked = {qw::congestion_query_line(CC_FILE)};
  bool want_hold = bbr;
  for (std::size_t b = 0; want_hold && b < std::size(qw::BROWSER_POLICIES); ++b) {
    bool blocked = false;
    for (std::size_t h = 0; h < HIVES; ++h) {
      want_asked.push_back(qw::webrtc_query_line(qw::POLICY_HIVE_PREFIXES[h], qw::BROWSER_POLICIES[b].key, WEBRTC_FILE));
      blocked = blocked || contains_folded(reg[b * HIVES + h], "disable_non_proxied_udp");
    }
    want_hold = blocked;
  }
  QW_FUZZ_CHECK(hold == want_hold);
  QW_FUZZ_CHECK(asked == want_asked);
  return 0;
}
