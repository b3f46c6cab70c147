/*
 * Decides whether a process is one of the guarded apps. match_process classifies the image name
 * first: a named image matches at once, while a marked one also needs a marker in its command line
 * and no exclusion entry. The command line and the exclusions come through callbacks, so neither
 * is read before the image calls for it. Markers, exclusions and command lines are lowered by the
 * same function, which the plain substring searches rely on.
 */
#include "tray/apps/matched_apps.hpp"

#include "core/support/case_fold.hpp"
#include "core/support/text.hpp"

namespace qw {

std::vector<std::string> parse_kill_exclusions(const std::optional<std::string>& value) {
  std::vector<std::string> entries;
  if (!value) return entries;
  std::string_view rest = *value;
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view piece = trim(rest.substr(0, comma));
    // An empty entry must not get in: it would be found in every command line and so exclude every
    // marked process. "A, ,b" gives "a" and "b".
    if (!piece.empty()) entries.push_back(to_lower_full(piece));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return entries;
}

bool marked_line_matches(const GuardedApps& apps, std::string_view image, std::string_view lowered,
                         const std::vector<std::string>& exclusions) {
  bool marked = false;
  for (const GuardedApp& app : apps.apps) {
    // An empty marker would likewise be found in every line, so entries without one are passed
    // over.
    if (!app.marker.empty() && iequals_ascii(image, app.image) &&
        lowered.find(to_lower_full(app.marker)) != std::string_view::npos) {
      marked = true;
      break;
    }
  }
  if (!marked) return false;
  for (const std::string& entry : exclusions) {
    // A single exclusion found outweighs any marker.
    if (lowered.find(entry) != std::string_view::npos) return false;
  }
  return true;
}

std::string out_of_reach_line(std::string_view image, std::uint32_t pid) {
  return "[guard] " + std::string(image) + " pid " + std::to_string(pid) +
         " runs elevated \u2014 the guard cannot close or freeze it";
}

bool node_line_matches(std::string_view lowered, const std::vector<std::string>& exclusions) {
  const GuardedApps& defaults = default_guarded_apps();
  return marked_line_matches(defaults, NODE_IMAGE, lowered, exclusions);
}

std::optional<MatchedTarget> match_process(
    const GuardedApps& apps, std::string_view image, std::uint32_t pid, std::uint32_t own_pid,
    const std::function<std::optional<std::string>()>& read_command_line,
    const std::function<std::vector<std::string>()>& read_exclusions) {
  if (pid == own_pid) return std::nullopt;
  switch (classify_image(apps, image)) {
    case MatchedImage::Named:
      // A named app matches even when its command line cannot be read; the text is then empty.
      return MatchedTarget{std::string(image), pid, read_command_line().value_or(std::string())};
    case MatchedImage::Marked: {
      // An unreadable command line becomes empty text, which holds no marker, so the process is
      // not matched.
      const std::string lowered = to_lower_full(read_command_line().value_or(std::string()));
      // Cheap test first: the exclusions are read only for a marked line.
      if (!marked_line_matches(apps, image, lowered, {})) return std::nullopt;
      if (!marked_line_matches(apps, image, lowered, read_exclusions())) return std::nullopt;
      return MatchedTarget{std::string(image), pid, lowered};
    }
    case MatchedImage::Other:
      break;
  }
  return std::nullopt;
}

std::optional<MatchedTarget> match_process(
    std::string_view image, std::uint32_t pid, std::uint32_t own_pid,
    const std::function<std::optional<std::string>()>& read_command_line,
    const std::function<std::vector<std::string>()>& read_exclusions) {
  const GuardedApps& defaults = default_guarded_apps();
  return match_process(defaults, image, pid, own_pid, read_command_line, read_exclusions);
}

}  // namespace qw
