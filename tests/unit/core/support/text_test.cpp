#include "core/support/text.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(Utf8, InvalidSequencesBecomeReplacementCharacters) {
  EXPECT_EQ(qw::sanitize_utf8("plain"), "plain");
  EXPECT_EQ(qw::sanitize_utf8("a\xff" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(qw::sanitize_utf8("\xE2\x80"), "\xEF\xBF\xBD");           // truncated: one
  EXPECT_EQ(qw::sanitize_utf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong
  EXPECT_EQ(qw::sanitize_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
  EXPECT_EQ(qw::sanitize_utf8("\xE2\x80\x94"), "\xE2\x80\x94");
  EXPECT_TRUE(qw::is_valid_utf8("\xF0\x9F\x98\x80 \xC2\xB7"));
  EXPECT_FALSE(qw::is_valid_utf8("\xF4\x90\x80\x80"));
}

TEST(Utf16, RoundTripsAndReplacesUnpairedSurrogates) {
  const std::string text = "sing-box \xE2\x80\x94 \xF0\x9F\x98\x80";
  EXPECT_EQ(qw::wide_to_utf8(std::wstring_view(qw::utf8_to_wide(text))), text);
  EXPECT_EQ(qw::wide_to_utf8(std::u16string_view(u"a\xD800" "b")), "a\xEF\xBF\xBD" "b");
  const char16_t lone_low[] = {0xDC00, 0};
  EXPECT_EQ(qw::wide_to_utf8(std::u16string_view(lone_low)), "\xEF\xBF\xBD");
}

TEST(Trim, RemovesUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(qw::trim(" \t\r\n x y \r\n"), "x y");
  EXPECT_EQ(qw::trim("\xC2\xA0" "x" "\xE3\x80\x80"), "x");  // NBSP, ideographic space
  EXPECT_EQ(qw::trim("   "), "");
  EXPECT_EQ(qw::trim("\xEF\xBF\xBD"), "\xEF\xBF\xBD");
}

TEST(SplitWhitespace, DropsEmptyFields) {
  const auto fields = qw::split_whitespace("  12 \t\n - \xE2\x80\x83 x");
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0], "12");
  EXPECT_EQ(fields[1], "-");
  EXPECT_EQ(fields[2], "x");
}

TEST(ParseI64, SignsDigitsAndRange) {
  long long v = 0;
  EXPECT_TRUE(qw::parse_i64("+42", false, v));
  EXPECT_EQ(v, 42);
  EXPECT_FALSE(qw::parse_i64("-42", false, v));
  EXPECT_TRUE(qw::parse_i64("-9223372036854775808", true, v));
  EXPECT_EQ(v, INT64_MIN);
  EXPECT_TRUE(qw::parse_i64("9223372036854775807", true, v));
  EXPECT_FALSE(qw::parse_i64("9223372036854775808", true, v));
  for (const char* bad : {"", "+", "-", "1 ", " 1", "1e3", "0x10", "++1"}) {
    EXPECT_FALSE(qw::parse_i64(bad, true, v)) << bad;
  }
}

TEST(DecodeTextFile, ByteOrderMarksOfTheUsualEditors) {
  using namespace std::string_literals;
  struct Row {
    const char* name;
    std::string bytes;
    std::optional<std::string> text;
  } rows[] = {
      {"plain UTF-8", "203.0.113.7\r\n", "203.0.113.7\r\n"},
      {"Notepad's UTF-8 mark", "\xEF\xBB\xBF" "203.0.113.7", "203.0.113.7"},
      {"PowerShell's UTF-16LE", "\xFF\xFE" "2\0" "0\0" "3\0" "\r\0\n\0"s, "203\r\n"},
      {"UTF-16BE", "\xFE\xFF" "\0o\0n"s, "on"},
      {"UTF-16 beyond the BMP", "\xFF\xFE" "\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},
      {"only a mark", "\xEF\xBB\xBF", ""},
      {"invalid UTF-8 after the mark", "\xEF\xBB\xBF\xC3", std::nullopt},
      {"invalid UTF-8", "\xC3(", std::nullopt},
      {"odd UTF-16 length", "\xFF\xFE" "a\0b"s, std::nullopt},
      {"unpaired surrogate", "\xFF\xFE" "\x00\xD8" "a\0"s, std::nullopt},
      {"one mark only: a second is text", "\xEF\xBB\xBF\xEF\xBB\xBF", "\xEF\xBB\xBF"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(qw::decode_text_file(row.bytes), row.text) << row.name;
  }
}

}  // namespace
