/*
 * Checks how the watcher reads its command line: which mode the arguments choose, and where the
 * pinned IPv4 comes from. A valid --ip wins; otherwise the address is read from a file, and if
 * that gives none either the result carries a configuration error. The file and its path reach
 * resolve_pinned_ip as callbacks, so the tests touch no disk and can see whether the file was
 * asked for.
 */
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
  // Where two modes are given, install is expected over uninstall, uninstall over check-once, and
  // check-once over test-banner. Options must match exactly: another case, a single dash, an added
  // =1 or a leading space all leave the mode at Run.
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

// The defaults describe the quiet case, so a row names just what differs from it. Designated
// initializers must follow the order of declaration, so moving a field here breaks the rows.
struct IpCase {
  const char* name;
  Args args;
  std::optional<std::string> file;
  std::string pinned;
  std::string stderr_text = "";
  bool config_error = false;
  bool file_read = false;
};

TEST(WatcherOptions, PinnedIpByTable) {
  const std::optional<std::string> missing;
  const IpCase cases[] = {
      {.name = "--ip valid, file missing", .args = {"w", "--ip", "10.0.0.2"}, .file = missing,
       .pinned = "10.0.0.2"},
      {.name = "--ip trimmed", .args = {"w", "--ip", " 10.0.0.2\t"}, .file = missing,
       .pinned = "10.0.0.2"},
      {.name = "--ip last", .args = {"w", "--ip"}, .file = "203.0.113.7", .pinned = "203.0.113.7",
       .stderr_text = FALLBACK, .file_read = true},
      {.name = "--ip invalid", .args = {"w", "--ip", "300.1.1.1"}, .file = "203.0.113.7",
       .pinned = "203.0.113.7", .stderr_text = FALLBACK, .file_read = true},
      {.name = "only the first --ip counts", .args = {"w", "--ip", "x", "--ip", "10.0.0.2"},
       .file = missing, .pinned = "", .stderr_text = FALLBACK, .config_error = true,
       .file_read = true},
      {.name = "--ip followed by an option", .args = {"w", "--ip", "--check-once"},
       .file = "1.2.3.4\r\n", .pinned = "1.2.3.4", .stderr_text = FALLBACK, .file_read = true},
      {.name = "file with CR LF", .args = {"w"}, .file = "203.0.113.7\r\n",
       .pinned = "203.0.113.7", .file_read = true},
      {.name = "file with a comment", .args = {"w"}, .file = "203.0.113.7 # home", .pinned = "",
       .config_error = true, .file_read = true},
      {.name = "file missing", .args = {"w"}, .file = missing, .pinned = "", .config_error = true,
       .file_read = true},
      {.name = "file empty", .args = {"w"}, .file = "", .pinned = "", .config_error = true,
       .file_read = true},
      {.name = "--IP is not the option", .args = {"w", "--IP", "10.0.0.2"}, .file = missing,
       .pinned = "", .config_error = true, .file_read = true},
  };
  for (const auto& c : cases) {
    bool read = false;
    // The comma expression notes that the file was asked for before handing over its content,
    // which proves that a valid --ip leaves the file unread.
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
