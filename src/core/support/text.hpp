// Text helpers shared by all programs: UTF-8 inside, UTF-16 at Windows
// interfaces, invalid sequences replaced by U+FFFD on every conversion.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

// Decodes bytes as UTF-8 and re-encodes them, replacing every invalid
// sequence with U+FFFD.
std::string sanitize_utf8(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

// A text file as editors save it: UTF-8, or UTF-8 after a byte-order mark
// (Notepad), or UTF-16 after its byte-order mark (Windows PowerShell's ">").
// The text as UTF-8, or none when the bytes are not valid in their encoding.
std::optional<std::string> decode_text_file(std::string_view bytes);

std::wstring utf8_to_wide(std::string_view utf8);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string wide_to_utf8(std::u16string_view utf16);
std::string wide_to_utf8(std::wstring_view wide);

// Removes leading and trailing Unicode white space.
std::string_view trim(std::string_view text);
// Splits at runs of Unicode white space; no empty fields.
std::vector<std::string_view> split_whitespace(std::string_view text);

// Parses an optional sign ("+" always, "-" when allow_minus) and decimal
// digits that fit a signed 64-bit integer; nothing else.
bool parse_i64(std::string_view text, bool allow_minus, long long& out);

// The pieces one after another: one call where a chain of + would make a
// temporary string for each piece.
std::string concat(std::initializer_list<std::string_view> pieces);

}  // namespace qw
