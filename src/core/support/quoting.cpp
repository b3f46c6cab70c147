#include "core/support/quoting.hpp"

namespace qw {
namespace {

bool needs_crt_quotes(std::string_view arg) {
  return arg.empty() || arg.find_first_of(" \t\n\v\"") != std::string_view::npos;
}

bool is_cmd_metachar(char c) {
  switch (c) {
    case '^': case '&': case '|': case '<': case '>':
    case '(': case ')': case '"': case '%':
      return true;
    default:
      return false;
  }
}

// PowerShell reads U+2018..U+201B as single quotes too (UTF-8 E2 80 98..9B).
std::size_t ps_quote_length(std::string_view text, std::size_t i) {
  if (text[i] == '\'') return 1;
  if (text.size() - i >= 3 && static_cast<unsigned char>(text[i]) == 0xE2 &&
      static_cast<unsigned char>(text[i + 1]) == 0x80) {
    const auto third = static_cast<unsigned char>(text[i + 2]);
    if (third >= 0x98 && third <= 0x9B) return 3;
  }
  return 0;
}

}  // namespace

std::string quote_crt_argument_always(std::string_view arg) {
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows them.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');  // the closing quote follows them
  out += '"';
  return out;
}

std::string quote_crt_argument(std::string_view arg) {
  return needs_crt_quotes(arg) ? quote_crt_argument_always(arg) : std::string(arg);
}

std::string escape_for_cmd(std::string_view text) {
  std::string out;
  bool after_percent = false;
  for (const char c : text) {
    if (is_cmd_metachar(c) || after_percent) out += '^';
    out += c;
    after_percent = c == '%';
  }
  return out;
}

std::string escape_for_ps_single_quotes(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t quote = ps_quote_length(text, i);
    if (quote != 0) {
      out.append(text.substr(i, quote));
      out.append(text.substr(i, quote));
      i += quote;
    } else {
      out += text[i++];
    }
  }
  return out;
}

}  // namespace qw
