// Full Unicode lower-casing, the one used for exclusion entries and node.exe
// command lines so that the two always compare alike.
#pragma once

#include <string>
#include <string_view>

namespace qw {

// The lower-case form of one code point; U+0130 (capital I with dot) is the
// one that lowers to two, "i" and U+0307, and is handled by to_lower_full.
char32_t lower_code_point(char32_t cp);

// UTF-8 in, UTF-8 out; invalid sequences become U+FFFD. Every code point is
// mapped on its own: capital sigma always becomes U+03C3, never the final
// form, so a substring found in one text is found in the other wherever it
// stands.
std::string to_lower_full(std::string_view utf8);

}  // namespace qw
