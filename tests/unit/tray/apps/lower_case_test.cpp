// The full Unicode lower-casing that both sides of the matching share.
#include "tray/apps/lower_case.hpp"

#include <gtest/gtest.h>

namespace qw {
namespace {

TEST(LowerCase, MapsEveryCodePointOnItsOwn) {
  struct Row {
    const char* in;
    const char* want;
  } rows[] = {
      {"Claude-CODE 123 /X:Y", "claude-code 123 /x:y"},
      {"\xC3\x84\xC3\x96\xC3\x9C \xC3\x9F", "\xC3\xA4\xC3\xB6\xC3\xBC \xC3\x9F"},  // ÄÖÜ ß
      {"\xC4\xB0stanbul", "i\xCC\x87stanbul"},             // İ lowers to i + U+0307
      {"\xCE\xA3\xCE\x9F\xCE\xA3", "\xCF\x83\xCE\xBF\xCF\x83"},  // ΣΟΣ: no final sigma
      {"\xE2\x84\xAA", "k"},                                // KELVIN SIGN
      {"\xD0\x9A\xD0\xBB\xD0\xBE\xD0\xB4", "\xD0\xBA\xD0\xBB\xD0\xBE\xD0\xB4"},  // Клод
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},             // DESERET CAPITAL LONG I (outside the BMP)
      {"\xC7\x85", "\xC7\x86"},                             // title case Dž
      {"a\xFF" "B", "a\xEF\xBF\xBD" "b"},                   // an invalid byte becomes U+FFFD
      {"", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(to_lower_full(row.in), row.want) << row.in;
}

TEST(LowerCase, LeavesLowerCaseAndUncasedCodePointsAlone) {
  for (const char32_t cp : {U'a', U'z', U'0', U'-', U'\u00DF', U'\u03C2', U'\u4E2D', U'\U0001F600'}) {
    EXPECT_EQ(lower_code_point(cp), cp) << static_cast<unsigned>(cp);
  }
  EXPECT_EQ(lower_code_point(U'A'), U'a');
  EXPECT_EQ(lower_code_point(U'\u0100'), U'\u0101');  // a stride-2 run
  EXPECT_EQ(lower_code_point(U'\u0101'), U'\u0101');  // its lower-case partner, between two steps
  EXPECT_EQ(lower_code_point(U'\u0178'), U'\u00FF');  // Ÿ, a negative offset
}

}  // namespace
}  // namespace qw
