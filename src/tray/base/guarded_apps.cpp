#include "tray/base/guarded_apps.hpp"

#include <algorithm>
#include <type_traits>

#include "core/support/case_fold.hpp"
#include "core/support/process_entry.hpp"
#include "core/support/text.hpp"

namespace qw {
namespace {

// The suite's own programs, the tunnel, the system tools the suite runs, and
// the processes Windows cannot do without: the guard never closes or
// freezes any of them, whatever the list says.
constexpr std::string_view REFUSED_IMAGES =
    "|quillon-watch.exe|vidiz-ovuv.exe|quillon-watch-setup.exe|sing-box.exe"
    "|system|registry|smss.exe|csrss.exe|wininit.exe|winlogon.exe|services.exe|lsass.exe"
    "|lsaiso.exe|svchost.exe|dwm.exe|explorer.exe|fontdrvhost.exe|sihost.exe|taskhostw.exe"
    "|ctfmon.exe|runtimebroker.exe|dllhost.exe|rundll32.exe|spoolsv.exe|audiodg.exe"
    "|userinit.exe|logonui.exe|consent.exe|wmiprvse.exe|conhost.exe|cmd.exe|powershell.exe"
    "|pwsh.exe|schtasks.exe|taskkill.exe|netsh.exe|reg.exe|wscript.exe|cscript.exe|ping.exe"
    "|msmpeng.exe|searchindexer.exe|taskmgr.exe|notepad.exe|";

constexpr std::size_t PROBLEM_TEXT_CHARS = 60;

bool refused_image(std::string_view image) {
  // The names sit between bars; a name never holds one.
  return REFUSED_IMAGES.find("|" + to_lower_ascii(image) + "|") != std::string_view::npos;
}

// A bare file name the process list can show and a command line can carry
// unquoted: ASCII letters, digits, blanks and . - _ + ( ), ending in ".exe".
bool plain_image_name(std::string_view image) {
  if (image.size() <= 4 || !iequals_ascii(image.substr(image.size() - 4), ".exe")) return false;
  return std::all_of(image.begin(), image.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == ' ' || c == '.' || c == '-' || c == '_' || c == '+' || c == '(' || c == ')';
  });
}

bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// Why the line cannot be an entry, or none when it can.
const char* line_fault(std::string_view image, bool has_bar, std::string_view marker) {
  if (image.empty()) return "no image name";
  if (image.size() > GUARDED_IMAGE_MAX_CHARS || !plain_image_name(image)) {
    return "not a plain .exe file name";
  }
  if (refused_image(image)) return "refused: the suite, the tunnel or a system process";
  if (has_bar && marker.empty()) return "nothing after |";
  if (marker.size() > GUARDED_MARKER_MAX_BYTES) return "marker too long";
  if (has_control_character(marker)) return "control character in the marker";
  return nullptr;
}

// A long line is named by its start; a character cut in two shows as U+FFFD.
std::string cut_text(std::string_view text) { return sanitize_utf8(text.substr(0, PROBLEM_TEXT_CHARS)); }

template <typename Text>
bool image_matches(const GuardedApp& app, Text image) {
  if constexpr (std::is_same_v<Text, std::u16string_view>) {
    return image_is(image, app.image);
  } else {
    return iequals_ascii(image, app.image);
  }
}

template <typename Text>
MatchedImage classify(const GuardedApps& apps, Text image) {
  MatchedImage found = MatchedImage::Other;
  for (const GuardedApp& app : apps.apps) {
    if (!image_matches(app, image)) continue;
    if (app.marker.empty()) return MatchedImage::Named;
    found = MatchedImage::Marked;
  }
  return found;
}

}  // namespace

const GuardedApps& default_guarded_apps() {
  static const GuardedApps apps{{{"claude.exe", ""}, {"node.exe", "claude-code"}}, false};
  return apps;
}

GuardedAppsFile parse_guarded_apps(std::string_view text) {
  GuardedAppsFile parsed;
  unsigned number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    line = trim(line);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t bar = line.find('|');
    const bool has_bar = bar != std::string_view::npos;
    const std::string_view image = trim(line.substr(0, bar));
    const std::string_view marker = has_bar ? trim(line.substr(bar + 1)) : std::string_view();
    if (const char* fault = line_fault(image, has_bar, marker)) {
      parsed.problems.push_back({number, cut_text(line), fault});
      continue;
    }
    bool known = false;
    for (const GuardedApp& app : parsed.apps) known = known || (app.image == image && app.marker == marker);
    if (!known) parsed.apps.push_back({std::string(image), std::string(marker)});
  }
  if (parsed.apps.empty()) {
    static_cast<GuardedApps&>(parsed) = default_guarded_apps();
    return parsed;
  }
  // The default two in any order and letter case are no list of one's own.
  const GuardedApps& defaults = default_guarded_apps();
  parsed.custom = parsed.apps.size() != defaults.apps.size();
  for (const GuardedApp& app : parsed.apps) {
    bool known = false;
    for (const GuardedApp& other : defaults.apps) {
      known = known || (iequals_ascii(app.image, other.image) && iequals_ascii(app.marker, other.marker));
    }
    parsed.custom = parsed.custom || !known;
  }
  return parsed;
}

MatchedImage classify_image(const GuardedApps& apps, std::string_view image) {
  return classify(apps, image);
}

MatchedImage classify_image(const GuardedApps& apps, std::u16string_view image) {
  return classify(apps, image);
}

std::string guarded_apps_problem_text(const GuardedAppsProblem& problem) {
  if (problem.line == 0) {
    return concat({GUARDED_APPS_FILE, " ignored (", problem.reason, ") \u2014 guarding the default apps"});
  }
  return concat({GUARDED_APPS_FILE, " line ", std::to_string(problem.line), " skipped (",
                 problem.reason, "): ", problem.text});
}

std::string guarded_apps_problem_line(const GuardedAppsProblem& problem) {
  return concat({"[guard] ", guarded_apps_problem_text(problem)});
}

std::string guarded_apps_summary(const GuardedApps& apps) {
  std::string out;
  for (const GuardedApp& app : apps.apps) {
    if (!out.empty()) out += ", ";
    out += app.image;
    if (!app.marker.empty()) out.append(" | ").append(app.marker);
  }
  return out;
}

}  // namespace qw
