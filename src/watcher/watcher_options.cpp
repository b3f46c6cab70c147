#include "watcher/watcher_options.hpp"

#include <algorithm>

#include "core/ipv4.hpp"
#include "core/state_files.hpp"
#include "core/text.hpp"

namespace qw {

namespace {

bool has(const std::vector<std::string>& args, std::string_view option) {
  return std::find(args.begin(), args.end(), option) != args.end();
}

}  // namespace

WatcherMode choose_mode(const std::vector<std::string>& args) {
  if (has(args, "--install")) return WatcherMode::Install;
  if (has(args, "--uninstall")) return WatcherMode::Uninstall;
  if (has(args, "--check-once")) return WatcherMode::CheckOnce;
  if (has(args, "--test-banner")) return WatcherMode::TestBanner;
  return WatcherMode::Run;
}

ExpectedIpOutcome resolve_expected_ip(const std::vector<std::string>& args,
                                      const std::function<std::optional<std::string>()>& read_file,
                                      const std::function<std::string()>& path_text) {
  ExpectedIpOutcome outcome;
  const auto flag = std::find(args.begin(), args.end(), "--ip");
  if (flag != args.end()) {
    const auto value = std::next(flag);
    if (value != args.end() && is_valid_ipv4(*value)) {
      outcome.expected = std::string(trim(*value));
      return outcome;
    }
    outcome.stderr_text =
        "--ip given but not a valid IPv4, falling back to " + path_text() + "\n";
  }
  if (const auto text = read_file()) {
    if (auto ip = expected_ip_from_text(*text)) {
      outcome.expected = std::move(*ip);
      return outcome;
    }
  }
  outcome.config_error = config_error_text(path_text());
  return outcome;
}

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
  if (expected.empty()) return {text + "CONFIG   : no expected IP\n", 3};
  if (*exit_ip == expected) return {text + "STATUS   : OK — tunnel healthy\n", 0};
  return {text + "STATUS   : LEAK — exit IP mismatch!\n", 1};
}

}  // namespace qw
