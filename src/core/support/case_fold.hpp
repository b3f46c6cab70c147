// Case folding, in the two kinds the suite compares by, one beside the other
// so that each comparison names its kind.
//
// ASCII folding takes A to Z as a to z and leaves every other unit as it is:
// image names, options, settings values, the tools' output, the watched
// domains and file names compare so, and the Kelvin sign is not K.
//
// Full Unicode lowering is for exclusion entries and node.exe command lines,
// so that the two always compare alike.
#pragma once

#include <string>
#include <string_view>

namespace qw {

// A to Z as a to z; every other unit (a byte of UTF-8, a UTF-16 unit, a
// code point) unchanged.
template <typename Unit>
constexpr Unit fold_ascii(Unit unit) {
  return unit >= Unit('A') && unit <= Unit('Z') ? static_cast<Unit>(unit + ('a' - 'A')) : unit;
}

bool iequals_ascii(std::string_view a, std::string_view b);
std::string to_lower_ascii(std::string_view text);
// Whether text holds lower_word anywhere, text's A to Z taken as a to z;
// lower_word is ASCII and lower case. No copy is made.
bool icontains_ascii(std::u16string_view text, std::string_view lower_word);

// The lower-case form of one code point; U+0130 (capital I with dot) is the
// one that lowers to two, "i" and U+0307, and is handled by to_lower_full.
char32_t lower_code_point(char32_t cp);

// UTF-8 in, UTF-8 out; invalid sequences become U+FFFD. Every code point is
// mapped on its own: capital sigma always becomes U+03C3, never the final
// form, so a substring found in one text is found in the other wherever it
// stands.
std::string to_lower_full(std::string_view utf8);

}  // namespace qw
