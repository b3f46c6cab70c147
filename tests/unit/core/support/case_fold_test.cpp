// The suite's two kinds of case folding: ASCII, and the full Unicode
// lower-casing that both sides of the matching share.
#include "core/support/case_fold.hpp"

#include <gtest/gtest.h>

namespace qw {
namespace {

TEST(AsciiCase, FoldsOnlyAscii) {
  EXPECT_TRUE(qw::iequals_ascii("SING-BOX.EXE", "sing-box.exe"));
  EXPECT_FALSE(qw::iequals_ascii("sing-box", "sing-box.exe"));
  EXPECT_FALSE(qw::iequals_ascii("\xC3\x89", "\xC3\xA9"));  // É vs é
  EXPECT_EQ(qw::to_lower_ascii("MiXeD \xC3\x89"), "mixed \xC3\x89");
}

TEST(AsciiCase, FoldsEveryWidthOfUnitAlike) {
  EXPECT_EQ(fold_ascii('A'), 'a');
  EXPECT_EQ(fold_ascii('Z'), 'z');
  EXPECT_EQ(fold_ascii('@'), '@');  // beside A
  EXPECT_EQ(fold_ascii('['), '[');  // beside Z
  EXPECT_EQ(fold_ascii(static_cast<char>(0xC3)), static_cast<char>(0xC3));  // a UTF-8 lead byte
  EXPECT_EQ(fold_ascii(u'Q'), u'q');
  EXPECT_EQ(fold_ascii(u'\u212A'), u'\u212A') << "the Kelvin sign is not K";
  EXPECT_EQ(fold_ascii(L'Q'), L'q');
  EXPECT_EQ(fold_ascii(U'\u00C4'), U'\u00C4');
}

TEST(AsciiCase, ContainsLowerWordAnywhereIgnoringAsciiCase) {
  const struct {
    const char16_t* text;
    const char* word;
    bool found;
  } rows[] = {
      {u"API.CLAUDE.AI", "claude.ai", true},
      {u"x.claude.a", "claude.ai", false},           // cut short
      {u"claude.ai", "claude.ai", true},             // the whole text
      {u"c\u212Alaude.ai", "cklaude.ai", false},    // the Kelvin sign is not K
      {u"\u0130claude.ai", "iclaude.ai", false},    // nor capital I with dot an i
      {u"ccclaude.ai.", "claude.ai", true},          // after a false start
      {u"", "claude.ai", false},
      {u"anything", "", true},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(icontains_ascii(row.text, row.word), row.found) << row.word;
  }
}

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
