/*
 * Parses IPv6 text into 16 bytes in network order, so that different spellings of one address
 * compare equal. Groups are written from the front while the place of "::" is remembered; once the
 * text ends, the bytes after that place move to the back and zeros fill the hole. Validation and
 * comparison both rest on this parser.
 */
#include "core/support/ipv6.hpp"

#include <algorithm>

#include "core/support/text.hpp"

namespace qw {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Exactly four decimal fields 0-255 without leading zeros, the rest of the
// text: an embedded quad with a leading zero is read as octal by some
// parsers, so it names no single address.
bool parse_embedded_quad(std::string_view text, std::uint8_t* out) {
  int fields = 0;
  std::size_t i = 0;
  while (fields < 4) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    const std::size_t start = i;
    int value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      // A fourth digit is refused before it is added, so value stays at 999 or below.
      if (i - start == 3) return false;
      value = value * 10 + (text[i] - '0');
      ++i;
    }
    // A single "0" passes, while "01" and "00" do not.
    if (value > 255 || (i - start > 1 && text[start] == '0')) return false;
    out[fields++] = static_cast<std::uint8_t>(value);
    if (fields < 4) {
      if (i >= text.size() || text[i] != '.') return false;
      ++i;
    }
  }
  return i == text.size();
}

}  // namespace

std::optional<Ipv6Bytes> parse_ipv6(std::string_view text) {
  text = trim(text);
  Ipv6Bytes bytes{};
  std::size_t filled = 0;          // bytes written so far
  std::optional<std::size_t> gap;  // where "::" stands
  std::size_t i = 0;
  if (text.empty()) return std::nullopt;
  if (text[0] == ':') {
    if (text.size() < 2 || text[1] != ':') return std::nullopt;
    // A leading "::" is taken here because the loop expects each turn to begin with a digit.
    gap = 0;
    i = 2;
    if (i == text.size()) return bytes;  // "::"
  }
  while (i < text.size()) {
    const std::size_t token = i;
    unsigned value = 0;
    std::size_t digits = 0;
    while (i < text.size() && hex_value(text[i]) >= 0) {
      if (++digits > 4) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(hex_value(text[i]));
      ++i;
    }
    if (i < text.size() && text[i] == '.') {
      // The digits just read as hex were the quad's first decimal field, so parsing starts over
      // from token. The quad takes four bytes and must end the text.
      if (filled + 4 > bytes.size() || !parse_embedded_quad(text.substr(token), &bytes[filled])) {
        return std::nullopt;
      }
      filled += 4;
      break;
    }
    if (digits == 0) return std::nullopt;
    if (filled + 2 > bytes.size()) return std::nullopt;
    bytes[filled++] = static_cast<std::uint8_t>(value >> 8);
    bytes[filled++] = static_cast<std::uint8_t>(value & 0xff);
    if (i == text.size()) break;
    if (text[i] != ':') return std::nullopt;
    ++i;
    if (i < text.size() && text[i] == ':') {
      // A second "::" would leave the length of each gap undecided.
      if (gap) return std::nullopt;
      gap = filled;
      ++i;
    } else if (i == text.size()) {
      return std::nullopt;  // a lone trailing colon
    }
  }
  if (gap) {
    // "::" stands for one zero group at least.
    if (filled == bytes.size()) return std::nullopt;
    // "1::2" fills 4 bytes with the gap at 2, so tail is 2: bytes 2 and 3 move to 14 and 15, and 2
    // to 13 become zero. Copying from the back keeps overlapping ranges intact.
    const std::size_t tail = filled - *gap;
    std::copy_backward(bytes.begin() + static_cast<std::ptrdiff_t>(*gap),
                       bytes.begin() + static_cast<std::ptrdiff_t>(filled), bytes.end());
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(*gap),
              bytes.end() - static_cast<std::ptrdiff_t>(tail), std::uint8_t{0});
    filled = bytes.size();
  }
  // Without a gap, the text must have supplied all 16 bytes itself.
  if (filled != bytes.size()) return std::nullopt;
  return bytes;
}

bool is_valid_ipv6(std::string_view text) { return parse_ipv6(text).has_value(); }

bool same_ipv6(std::string_view a, std::string_view b) {
  const auto left = parse_ipv6(a);
  const auto right = parse_ipv6(b);
  // Two texts that both fail to parse are not the same address, even when they are identical.
  return left && right && *left == *right;
}

}  // namespace qw
