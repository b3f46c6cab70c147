/*
 * Puts together the printed lines and the exit code of the one-shot check from values already
 * looked up: the IPv4 verdict comes first and stands unless an IPv6 bypass replaces it.
 */
#include "watcher/check_once.hpp"

#include "core/domain/ipv6_exit.hpp"

namespace qw {

std::string check_once_pinned_line(std::string_view pinned) {
  return "expected : " + (pinned.empty() ? std::string("<none>") : std::string(pinned)) +
         "\n";
}

namespace {

CheckOnceVerdict ipv4_verdict(std::string_view pinned, const std::optional<std::string>& exit_ip,
                              std::string_view first_host) {
  // With neither an exit IP nor a pin the result is 2, not 3. The empty pin is tested before the
  // comparison, where it would count as a mismatch and return 1.
  if (!exit_ip) {
    return {"STATUS   : OFFLINE — cannot reach " + std::string(first_host) + "\n", 2};
  }
  std::string text = "exit IP  : " + *exit_ip + "\n";
  if (pinned.empty()) return {text + "CONFIG   : no expected IP\n", 3};
  if (*exit_ip == pinned) return {text + "STATUS   : OK — tunnel healthy\n", 0};
  return {text + "STATUS   : LEAK — exit IP mismatch!\n", 1};
}

}  // namespace

CheckOnceVerdict check_once_verdict(std::string_view pinned,
                                    const std::optional<std::string>& exit_ip,
                                    std::string_view first_host,
                                    const std::optional<Ipv6CheckInput>& ipv6) {
  CheckOnceVerdict verdict = ipv4_verdict(pinned, exit_ip, first_host);
  if (verdict.exit_code == 1 || !ipv6 || ipv6_verdict(ipv6->pin, ipv6->ip) != Ipv6Verdict::Bypass) {
    return verdict;
  }
  // Built anew, not added to verdict.text, so that a healthy IPv4 STATUS line never stands beside
  // this one.
  std::string text = exit_ip ? "exit IP  : " + *exit_ip + "\n" : std::string();
  text += "IPv6 exit: " + *ipv6->ip + " (pinned " + (ipv6->pin.empty() ? "<none>" : ipv6->pin) +
          ")\n";
  return {text + "STATUS   : LEAK — IPv6 bypass, traffic leaves past the tunnel!\n",
          CHECK_ONCE_IPV6_BYPASS};
}

}  // namespace qw
