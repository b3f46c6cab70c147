/*
 * Turns the argument list into a mode and a pinned IP without touching the disk itself: the file
 * is reached through callbacks. The two decisions are independent, so a bad address never changes
 * the mode.
 */
#include "watcher/watcher_options.hpp"

#include <algorithm>

#include "core/domain/state_files.hpp"
#include "core/support/ipv4.hpp"
#include "core/support/text.hpp"

namespace qw {

namespace {

bool has(const std::vector<std::string>& args, std::string_view option) {
  return std::find(args.begin(), args.end(), option) != args.end();
}

}  // namespace

WatcherMode choose_mode(const std::vector<std::string>& args) {
  // With "--check-once --install" the result is Install: the order of these tests decides, not
  // that of the arguments.
  if (has(args, "--install")) return WatcherMode::Install;
  if (has(args, "--uninstall")) return WatcherMode::Uninstall;
  if (has(args, "--check-once")) return WatcherMode::CheckOnce;
  if (has(args, "--test-banner")) return WatcherMode::TestBanner;
  return WatcherMode::Run;
}

PinnedIpOutcome resolve_pinned_ip(const std::vector<std::string>& args,
                                  const std::function<std::optional<std::string>()>& read_file,
                                  const std::function<std::string()>& path_text) {
  PinnedIpOutcome outcome;
  const auto flag = std::find(args.begin(), args.end(), "--ip");
  if (flag != args.end()) {
    const auto value = std::next(flag);
    if (value != args.end() && is_valid_ipv4(*value)) {
      outcome.pinned = std::string(trim(*value));
      return outcome;
    }
    outcome.stderr_text =
        "--ip given but not a valid IPv4, falling back to " + path_text() + "\n";
  }
  if (const auto text = read_file()) {
    if (auto ip = pinned_ip_from_text(*text)) {
      outcome.pinned = std::move(*ip);
      return outcome;
    }
  }
  // A notice set above stays beside this error.
  outcome.config_error = config_error_text(path_text());
  return outcome;
}

}  // namespace qw
