#include "watcher/watcher_options.hpp"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;
using qw::WatcherMode;

struct ModeCase {
  Args args;
  WatcherMode mode;
};

TEST(WatcherOptions, ModeByTable) {
  const ModeCase cases[] = {
      {{"quillon-watch.exe"}, WatcherMode::Run},
      {{"w", "--install"}, WatcherMode::Install},
      {{"w", "--uninstall", "--install"}, WatcherMode::Install},
      {{"w", "--check-once", "--uninstall"}, WatcherMode::Uninstall},
      {{"w", "--test-banner", "--check-once"}, WatcherMode::CheckOnce},
      {{"w", "--test-banner"}, WatcherMode::TestBanner},
      {{"w", "--INSTALL", "-install", "--install=1", " --install"}, WatcherMode::Run},
      {{"--check-once"}, WatcherMode::CheckOnce},  // the program name is searched too
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += "[" + a + "]";
    EXPECT_EQ(qw::choose_mode(c.args), c.mode) << joined;
  }
}

constexpr const char* PATH = "C:\\users\\me\\.quillon-watch\\expected-exit-ip.txt";
const std::string FALLBACK =
    std::string("--ip given but not a valid IPv4, falling back to ") + PATH + "\n";

struct IpCase {
  const char* name;
  Args args;
  std::optional<std::string> file;
  std::string pinned;
  std::string stderr_text;
  bool config_error;
  bool file_read;
};

TEST(WatcherOptions, PinnedIpByTable) {
  const std::optional<std::string> missing;
  const IpCase cases[] = {
      {"--ip valid, file missing", {"w", "--ip", "10.0.0.2"}, missing, "10.0.0.2", "", false, false},
      {"--ip trimmed", {"w", "--ip", " 10.0.0.2\t"}, missing, "10.0.0.2", "", false, false},
      {"--ip last", {"w", "--ip"}, "203.0.113.7", "203.0.113.7", FALLBACK, false, true},
      {"--ip invalid", {"w", "--ip", "300.1.1.1"}, "203.0.113.7", "203.0.113.7", FALLBACK, false,
       true},
      {"only the first --ip counts", {"w", "--ip", "x", "--ip", "10.0.0.2"}, missing, "", FALLBACK,
       true, true},
      {"--ip followed by an option", {"w", "--ip", "--check-once"}, "1.2.3.4\r\n", "1.2.3.4",
       FALLBACK, false, true},
      {"file with CR LF", {"w"}, "203.0.113.7\r\n", "203.0.113.7", "", false, true},
      {"file with a comment", {"w"}, "203.0.113.7 # home", "", "", true, true},
      {"file missing", {"w"}, missing, "", "", true, true},
      {"file empty", {"w"}, "", "", "", true, true},
      {"--IP is not the option", {"w", "--IP", "10.0.0.2"}, missing, "", "", true, true},
  };
  for (const auto& c : cases) {
    bool read = false;
    const auto got = qw::resolve_pinned_ip(
        c.args, [&] { return read = true, c.file; }, [] { return std::string(PATH); });
    EXPECT_EQ(got.pinned, c.pinned) << c.name;
    EXPECT_EQ(got.stderr_text, c.stderr_text) << c.name;
    EXPECT_EQ(got.config_error.has_value(), c.config_error) << c.name;
    EXPECT_EQ(read, c.file_read) << c.name;
    if (got.config_error) {
      EXPECT_EQ(*got.config_error, qw::config_error_text(PATH)) << c.name;
    }
  }
}

}  // namespace
