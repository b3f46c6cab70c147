#include "tray/guard/matched_apps.hpp"

#include "core/text.hpp"
#include "tray/guard/lower_case.hpp"

namespace qw {

MatchedImage classify_image(std::string_view image) {
  if (iequals_ascii(image, CLAUDE_IMAGE)) return MatchedImage::Claude;
  if (iequals_ascii(image, NODE_IMAGE)) return MatchedImage::Node;
  return MatchedImage::Other;
}

std::vector<std::string> parse_kill_exclusions(const std::optional<std::string>& value) {
  std::vector<std::string> entries;
  if (!value) return entries;
  std::string_view rest = *value;
  while (true) {
    const std::size_t comma = rest.find(',');
    // Without a comma this takes the whole rest, so the last piece is handled before the loop
    // ends: " Foo,,bar" gives "foo" and "bar".
    const std::string_view piece = trim(rest.substr(0, comma));
    if (!piece.empty()) entries.push_back(to_lower_full(piece));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return entries;
}

bool node_line_matches(std::string_view lowered, const std::vector<std::string>& exclusions) {
  if (lowered.find(CLAUDE_CODE_MARK) == std::string_view::npos) return false;
  // An entry counts wherever it stands in the line. An empty one would be found in every line and
  // exclude every node.exe, which is why the parser drops empty pieces.
  for (const std::string& entry : exclusions) {
    if (lowered.find(entry) != std::string_view::npos) return false;
  }
  return true;
}

std::string out_of_reach_line(std::string_view image, std::uint32_t pid) {
  return "[guard] " + std::string(image) + " pid " + std::to_string(pid) +
         " runs elevated \u2014 the guard cannot close or freeze it";
}

std::optional<MatchedTarget> match_process(
    std::string_view image, std::uint32_t pid, std::uint32_t own_pid,
    const std::function<std::optional<std::string>()>& read_command_line,
    const std::function<std::vector<std::string>()>& read_exclusions) {
  if (pid == own_pid) return std::nullopt;
  switch (classify_image(image)) {
    case MatchedImage::Claude:
      // The name alone is enough here, so an unreadable command line still gives a target.
      return MatchedTarget{std::string(image), pid, read_command_line().value_or(std::string())};
    case MatchedImage::Node: {
      // An unreadable command line becomes empty text, which lacks the mark, so that node.exe is
      // not matched.
      const std::string lowered = to_lower_full(read_command_line().value_or(std::string()));
      // Cheap test first: the exclusions are read only for claude-code.
      if (lowered.find(CLAUDE_CODE_MARK) == std::string::npos) return std::nullopt;
      if (!node_line_matches(lowered, read_exclusions())) return std::nullopt;
      return MatchedTarget{std::string(image), pid, lowered};
    }
    case MatchedImage::Other:
      break;
  }
  return std::nullopt;
}

}  // namespace qw
