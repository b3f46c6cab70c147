// The text layer every file and every Windows string passes through: the
// UTF-8 check and repair, the decoding of hand-written files (byte-order
// marks, UTF-16), trimming, splitting and the integer reader. Raw bytes.
// Oracles: an own UTF-16 encoder for the file decoding and std::from_chars
// for parse_i64.
#include <charconv>
#include <string>

#include "core/support/text.hpp"
#include "fuzz_support.hpp"

namespace {

// Takes one input, repairs it to valid UTF-8, and holds each text function against that repaired
// copy, the raw bytes or an independent calculation. The decoding checks write the repaired text
// out as UTF-16 in both byte orders; a code point beyond U+FFFF becomes a surrogate pair, so
// U+1F600 gives D83D DE00. Trimming and splitting are checked by address within the input, and
// short inputs also go to the integer reader.
std::string utf16_file(const std::string& valid_utf8, bool little_endian) {
  std::string out = little_endian ? "\xFF\xFE" : "\xFE\xFF";
  auto unit = [&](std::uint32_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += little_endian ? lo : hi;
    out += little_endian ? hi : lo;
  };
  for (const wchar_t c : qw::utf8_to_wide(valid_utf8)) {
    const auto cp = static_cast<std::uint32_t>(c);
    if (cp >= 0x10000) {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

// Compares addresses, not characters: a view of equal text stored elsewhere fails. An empty view
// at the very end of whole passes.
bool within(std::string_view part, std::string_view whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

void check_parse_i64(std::string_view text, bool allow_minus) {
  long long got = 0;
  const bool ok = qw::parse_i64(text, allow_minus, got);
  // std::from_chars takes a leading minus but no plus, so one sign is removed here and only a
  // minus is put back. It goes back before the conversion because -9223372036854775808 has no
  // positive counterpart in 64 bits.
  std::string_view digits = text;
  std::string signed_digits;
  if (!digits.empty() && (digits[0] == '+' || (allow_minus && digits[0] == '-'))) {
    if (digits[0] == '-') signed_digits = "-";
    digits.remove_prefix(1);
  }
  signed_digits += digits;
  long long want = 0;
  const char* end = signed_digits.data() + signed_digits.size();
  const auto [ptr, ec] = std::from_chars(signed_digits.data(), end, want);
  // The first character after the sign must be a digit, or "+-5" would pass as -5. ptr == end
  // refuses trailing text, and ec refuses overflow.
  const bool want_ok = !digits.empty() && digits[0] >= '0' && digits[0] <= '9' &&
                       ec == std::errc() && ptr == end;
  QW_FUZZ_CHECK(ok == want_ok);
  if (ok) QW_FUZZ_CHECK(got == want);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = qw::fuzz::as_text(data, size);
  const bool valid = qw::is_valid_utf8(bytes);
  const std::string repaired = qw::sanitize_utf8(bytes);
  QW_FUZZ_CHECK(qw::is_valid_utf8(repaired));
  QW_FUZZ_CHECK(qw::sanitize_utf8(repaired) == repaired);
  if (valid) QW_FUZZ_CHECK(repaired == bytes);
  // The conversion to wide text must repair broken bytes exactly as sanitize_utf8 does.
  QW_FUZZ_CHECK(qw::wide_to_utf8(qw::utf8_to_wide(bytes)) == repaired);

  const auto decoded = qw::decode_text_file(bytes);
  if (decoded) QW_FUZZ_CHECK(qw::is_valid_utf8(*decoded));
  if (valid) {
    QW_FUZZ_CHECK(decoded == bytes.substr(bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0));
    // Only one mark is removed: bytes that already begin with one keep it as text.
    QW_FUZZ_CHECK(qw::decode_text_file("\xEF\xBB\xBF" + std::string(bytes)) == bytes);
  }
  // Any text saved as UTF-16 with its byte-order mark reads back unchanged.
  QW_FUZZ_CHECK(qw::decode_text_file(utf16_file(repaired, true)) == repaired);
  QW_FUZZ_CHECK(qw::decode_text_file(utf16_file(repaired, false)) == repaired);

  const std::string_view trimmed = qw::trim(bytes);
  QW_FUZZ_CHECK(within(trimmed, bytes) && qw::trim(trimmed) == trimmed);
  const auto fields = qw::split_whitespace(bytes);
  QW_FUZZ_CHECK(qw::split_whitespace(trimmed) == fields);
  // Starting each field at or after the end of the one before proves that fields keep their order
  // and never overlap.
  const char* last_end = bytes.data();
  for (const std::string_view f : fields) {
    QW_FUZZ_CHECK(!f.empty() && within(f, bytes) && f.data() >= last_end);
    QW_FUZZ_CHECK(qw::split_whitespace(f).size() == 1 && qw::trim(f) == f);
    last_end = f.data() + f.size();
  }
  if (!fields.empty()) {
    // Together with the end check below, this makes trim and split_whitespace agree on what counts
    // as blank.
    QW_FUZZ_CHECK(fields.front().data() == trimmed.data());
    QW_FUZZ_CHECK(last_end == trimmed.data() + trimmed.size());
  } else {
    QW_FUZZ_CHECK(trimmed.empty());
  }

  // The longest 64-bit value with its sign takes 20 characters, so 24 leaves room for overflow,
  // extra zeros and stray characters.
  if (size <= 24) {
    check_parse_i64(bytes, true);
    check_parse_i64(bytes, false);
  }
  return 0;
}
