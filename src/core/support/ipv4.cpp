/*
 * Checks a dotted quad in one pass, leaving at the first bad field and counting the good ones.
 */
#include "core/support/ipv4.hpp"

#include "core/support/text.hpp"

namespace qw {

bool is_valid_ipv4(std::string_view text) {
  text = trim(text);
  int fields = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view field =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // An empty field catches "1..2.3" and a trailing dot; the length limit keeps value at 999 or
    // below.
    if (field.empty() || field.size() > 3) return false;
    int value = 0;
    for (char c : field) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255) return false;
    ++fields;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return fields == 4;
}

}  // namespace qw
