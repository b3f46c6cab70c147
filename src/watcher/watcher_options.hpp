// The watcher's command line: which mode runs and where the pinned IP
// comes from.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "watcher/banner_texts.hpp"

namespace qw {

// Decided in this order; every argument, the program name included, is
// matched whole and case-sensitively.
enum class WatcherMode { Install, Uninstall, CheckOnce, TestBanner, Run };

WatcherMode choose_mode(const std::vector<std::string>& args);

struct PinnedIpOutcome {
  std::string pinned;                        // empty: no pinned IP
  std::string stderr_text;                   // the "--ip" fallback notice, or empty
  std::optional<BannerText> config_error;    // set when nothing usable was found
};

// The first "--ip" decides when the next argument is a valid address;
// otherwise the file does. read_file gives the file's text (none when
// unreadable) and path_text its Windows path; both are asked only when the
// file is needed.
PinnedIpOutcome resolve_pinned_ip(const std::vector<std::string>& args,
                                  const std::function<std::optional<std::string>()>& read_file,
                                  const std::function<std::string()>& path_text);

}  // namespace qw
