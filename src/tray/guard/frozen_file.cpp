/*
 * Turns process ids and creation times into lines of text and back. Each line is judged by itself,
 * so a bad one costs only its own entry.
 */
#include "tray/guard/frozen_file.hpp"

#include <charconv>

#include "core/text.hpp"

namespace qw {
namespace {

template <typename Number>
bool parse_number(std::string_view text, Number& out) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  // Both tests are needed: from_chars reads 12 from "12x" without an error, and only the end
  // position shows the rest.
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string format_frozen_file(const std::vector<ProcessKey>& keys) {
  std::string text;
  for (const ProcessKey& key : keys) {
    text += std::to_string(key.pid) + " " + std::to_string(key.created) + "\n";
  }
  return text;
}

std::vector<ProcessKey> parse_frozen_file(std::string_view text) {
  std::vector<ProcessKey> keys;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    // A last line without a newline takes all the rest; npos + 1 would wrap to 0 and the loop
    // would never end.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::vector<std::string_view> fields = split_whitespace(line);
    ProcessKey key;
    if (fields.size() == 2 && parse_number(fields[0], key.pid) &&
        parse_number(fields[1], key.created) && key.pid != 0) {
      keys.push_back(key);
    }
  }
  return keys;
}

}  // namespace qw
