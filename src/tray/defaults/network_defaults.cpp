/*
 * Builds the command lines that read the two network settings back and judges the text they
 * produce. The queries themselves are passed in as functions, so the order and the early stops are
 * decided here while running a process and reading its file stay with the caller.
 */
#include "tray/defaults/network_defaults.hpp"

#include "core/support/case_fold.hpp"
#include "tray/base/elevated_launch.hpp"

namespace qw {

std::string congestion_query_line(std::string_view file) {
  return "cmd.exe /c netsh int tcp show supplemental > \"" + std::string(file) + "\" 2>&1";
}

std::string webrtc_query_line(std::string_view prefix, std::string_view key, std::string_view file) {
  return "cmd.exe /c reg query \"" + std::string(prefix) + std::string(key) +
         "\" /v WebRtcIPHandling > \"" + std::string(file) + "\" 2>&1";
}

std::string tuning_launch_line(std::string_view script) {
  return run_elevated_command_line(script, /*wait=*/false);
}

bool output_names_bbr(std::string_view output) {
  // A substring match, so "BBR2" in the output counts as well.
  return to_lower_ascii(output).find("bbr") != std::string::npos;
}

bool output_blocks_webrtc(std::string_view output) {
  return to_lower_ascii(output).find("disable_non_proxied_udp") != std::string::npos;
}

bool browser_blocks_webrtc(const BrowserPolicy& browser, std::string_view file,
                           const CapturedQuery& query) {
  bool blocked = false;
  for (const char* prefix : POLICY_HIVE_PREFIXES) {
    // No early exit: the second hive is asked even when the first matched.
    if (output_blocks_webrtc(query(webrtc_query_line(prefix, browser.key, file)))) blocked = true;
  }
  return blocked;
}

bool network_defaults_hold(std::string_view cc_file, std::string_view webrtc_file,
                           const CapturedQuery& cc_query, const CapturedQuery& webrtc_query) {
  // Empty text from an unreadable file holds no "bbr", so a failed query counts as drift.
  if (!output_names_bbr(cc_query(congestion_query_line(cc_file)))) return false;
  for (const BrowserPolicy& browser : BROWSER_POLICIES) {
    if (!browser_blocks_webrtc(browser, webrtc_file, webrtc_query)) return false;
  }
  return true;
}

// With a last prompt at 10000, 11799 is too early and 11800 is due; 9999 is refused by the first
// comparison.
bool tuning_prompt_due(std::int64_t now, std::int64_t last_prompt) {
  // A clock set back keeps the cooldown until it passes the last prompt again.
  return now >= last_prompt && now - last_prompt >= TUNING_PROMPT_COOLDOWN_SECS;
}

}  // namespace qw
