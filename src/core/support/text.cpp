#include "core/support/text.hpp"

#include <cstdint>
#include <limits>

namespace qw {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// Decodes one UTF-8 sequence at bytes[i]; returns its length, or 0 when the
// bytes there are not a valid sequence (the caller then replaces one byte).
std::size_t decode_one(std::string_view bytes, std::size_t i, char32_t& out) {
  const auto b0 = static_cast<unsigned char>(bytes[i]);
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  std::size_t len;
  char32_t cp;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > bytes.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(bytes[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  out = cp;
  return len;
}

// Length of the maximal ill-formed prefix to replace by one U+FFFD, so that
// a truncated sequence costs one replacement (as the standard decoders do).
std::size_t invalid_run(std::string_view bytes, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(bytes[i]);
  std::size_t want = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) want = 2;
  else if (b0 == 0xE0) want = 3, lo = 0xA0;
  else if (b0 >= 0xE1 && b0 <= 0xEC) want = 3;
  else if (b0 == 0xED) want = 3, hi = 0x9F;
  else if (b0 >= 0xEE && b0 <= 0xEF) want = 3;
  else if (b0 == 0xF0) want = 4, lo = 0x90;
  else if (b0 >= 0xF1 && b0 <= 0xF3) want = 4;
  else if (b0 == 0xF4) want = 4, hi = 0x8F;
  else return 1;
  std::size_t n = 1;
  while (n < want && i + n < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i + n]);
    if (n == 1 ? (b < lo || b > hi) : ((b & 0xC0) != 0x80)) break;
    ++n;
  }
  return n;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

template <typename Visit>
void for_each_code_point(std::string_view bytes, Visit visit) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    char32_t cp;
    const std::size_t len = decode_one(bytes, i, cp);
    if (len == 0) {
      visit(REPLACEMENT, i, invalid_run(bytes, i));
      i += invalid_run(bytes, i);
    } else {
      visit(cp, i, len);
      i += len;
    }
  }
}

bool is_unicode_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 ||
         cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 ||
         cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

template <typename Unit>
std::string utf16_to_utf8(const Unit* data, std::size_t size) {
  std::string out;
  out.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    const char32_t u = static_cast<std::uint16_t>(data[i]);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < size) {
      const char32_t low = static_cast<std::uint16_t>(data[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? REPLACEMENT : u);
  }
  return out;
}

}  // namespace

std::string sanitize_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for_each_code_point(bytes, [&](char32_t cp, std::size_t, std::size_t) { append_utf8(out, cp); });
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    char32_t cp;
    const std::size_t len = decode_one(bytes, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::optional<std::string> decode_text_file(std::string_view bytes) {
  constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";
  if (bytes.substr(0, 3) == utf8_bom) bytes.remove_prefix(3);
  const bool le = bytes.substr(0, 2) == "\xFF\xFE";
  const bool be = bytes.substr(0, 2) == "\xFE\xFF";
  if (!le && !be) {
    if (!is_valid_utf8(bytes)) return std::nullopt;
    return std::string(bytes);
  }
  bytes.remove_prefix(2);
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto a = static_cast<unsigned char>(bytes[2 * i]);
    const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
    units[i] = static_cast<char16_t>(le ? (a | (b << 8)) : ((a << 8) | b));
  }
  // An unpaired surrogate is as unreadable as invalid UTF-8.
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      return std::nullopt;
    }
  }
  return wide_to_utf8(std::u16string_view(units));
}

std::wstring utf8_to_wide(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  for_each_code_point(utf8, [&](char32_t cp, std::size_t, std::size_t) {
    if (sizeof(wchar_t) == 2 && cp >= 0x10000) {
      out += static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<wchar_t>(cp);
    }
  });
  return out;
}

std::string wide_to_utf8(std::u16string_view utf16) {
  return utf16_to_utf8(utf16.data(), utf16.size());
}

std::string wide_to_utf8(std::wstring_view wide) {
  if constexpr (sizeof(wchar_t) == 2) {
    return utf16_to_utf8(wide.data(), wide.size());
  } else {
    std::string out;
    for (wchar_t c : wide) {
      const auto cp = static_cast<char32_t>(c);
      append_utf8(out, (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) ? REPLACEMENT : cp);
    }
    return out;
  }
}

std::string_view trim(std::string_view text) {
  std::size_t begin = text.size();
  std::size_t end = 0;
  for_each_code_point(text, [&](char32_t cp, std::size_t at, std::size_t len) {
    if (is_unicode_space(cp)) return;
    if (begin == text.size()) begin = at;
    end = at + len;
  });
  if (begin == text.size()) return text.substr(0, 0);
  return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_whitespace(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t start = std::string_view::npos;
  for_each_code_point(text, [&](char32_t cp, std::size_t at, std::size_t len) {
    (void)len;
    if (is_unicode_space(cp)) {
      if (start != std::string_view::npos) fields.push_back(text.substr(start, at - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = at;
    }
  });
  if (start != std::string_view::npos) fields.push_back(text.substr(start));
  return fields;
}

bool parse_i64(std::string_view text, bool allow_minus, long long& out) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || (allow_minus && text[0] == '-'))) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  // Accumulate negatively so that the smallest value parses too.
  long long value = 0;
  constexpr long long min = std::numeric_limits<long long>::min();
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const int digit = c - '0';
    if (value < (min + digit) / 10) return false;
    value = value * 10 - digit;
  }
  if (!negative) {
    if (value == min) return false;
    value = -value;
  }
  out = value;
  return true;
}

std::string concat(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  std::string out;
  out.reserve(size);
  for (const std::string_view piece : pieces) out.append(piece);
  return out;
}

}  // namespace qw
