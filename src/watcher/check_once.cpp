/*
 * Words the one-shot report and picks its exit code from the expected address and the probe's
 * result, without any input or output of its own.
 */
#include "watcher/check_once.hpp"

namespace qw {

std::string check_once_expected_line(std::string_view expected) {
  return "expected : " + (expected.empty() ? std::string("<none>") : std::string(expected)) +
         "\n";
}

CheckOnceVerdict check_once_verdict(std::string_view expected,
                                    const std::optional<std::string>& exit_ip,
                                    std::string_view first_host) {
  if (!exit_ip) {
    return {"STATUS   : OFFLINE — cannot reach " + std::string(first_host) + "\n", 2};
  }
  std::string text = "exit IP  : " + *exit_ip + "\n";
  // Tested before the comparison, since an empty expected address would otherwise match nothing
  // and be reported as a leak.
  if (expected.empty()) return {text + "CONFIG   : no expected IP\n", 3};
  if (*exit_ip == expected) return {text + "STATUS   : OK — tunnel healthy\n", 0};
  return {text + "STATUS   : LEAK — exit IP mismatch!\n", 1};
}

}  // namespace qw
