// The guarded apps: the processes the guard treats as matched apps, from
// guarded-apps.txt in the state folder, one a line: an image name, optionally
// followed by " | " and a marker that the command line must contain (case
// ignored). Without the file (or with none of its lines usable) the list is
// the default two: claude.exe, and node.exe naming claude-code.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

inline constexpr const char* GUARDED_APPS_FILE = "guarded-apps.txt";
// A list is a few lines; a larger file is not one.
inline constexpr std::size_t GUARDED_APPS_MAX_BYTES = 16384;
inline constexpr std::size_t GUARDED_IMAGE_MAX_CHARS = 100;
inline constexpr std::size_t GUARDED_MARKER_MAX_BYTES = 200;

struct GuardedApp {
  std::string image;   // as written; compared ignoring ASCII case
  std::string marker;  // as written; empty: every process of that image
  bool operator==(const GuardedApp&) const = default;
};

// A line that was skipped, and why.
struct GuardedAppsProblem {
  unsigned line = 0;  // from 1
  std::string text;         // the line, cut short
  std::string_view reason;  // a fixed text
  bool operator==(const GuardedAppsProblem&) const = default;
};

struct GuardedApps {
  std::vector<GuardedApp> apps;
  // A list of the user's own: texts say "guarded apps" instead of Claude.
  bool custom = false;
};

// The list as the file gave it, with the lines it skipped.
struct GuardedAppsFile : GuardedApps {
  std::vector<GuardedAppsProblem> problems;
};

const GuardedApps& default_guarded_apps();
// The file's text (UTF-8); damaged lines land in problems, refused names
// included. No usable line at all gives the default list, problems kept.
GuardedAppsFile parse_guarded_apps(std::string_view text);

// How a process of this image name is matched: by its name alone, by a
// marker in its command line, or not at all. An entry without a marker wins
// over one with a marker.
enum class MatchedImage { Named, Marked, Other };
MatchedImage classify_image(const GuardedApps& apps, std::string_view image);
MatchedImage classify_image(const GuardedApps& apps, std::u16string_view image);

// "guarded-apps.txt line {n} skipped ({reason}): {text}", or for the whole
// file "guarded-apps.txt ignored ({reason}) — guarding the default apps".
std::string guarded_apps_problem_text(const GuardedAppsProblem& problem);
// "[guard] " and the text above.
std::string guarded_apps_problem_line(const GuardedAppsProblem& problem);
// "claude.exe, node.exe | claude-code": the list as one line of text.
std::string guarded_apps_summary(const GuardedApps& apps);

}  // namespace qw
