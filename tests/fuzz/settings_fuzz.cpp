// settings.txt, a file users edit by hand. The bytes take the programs' own
// path (decode_text_file: UTF-8, or UTF-16 after its byte-order mark; an
// undecodable file reads as empty); the parser also gets them raw, on which
// it must be total; and a save either edits them, keeping every other line
// byte for byte, or, for a file that does not decode, refuses and leaves it.
#include <fuzzer/FuzzedDataProvider.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/domain/settings.hpp"
#include "core/support/text.hpp"
#include "fuzz_support.hpp"

namespace {

std::vector<std::string_view> lf_pieces(std::string_view text) {
  std::vector<std::string_view> pieces;
  while (true) {
    const std::size_t lf = text.find('\n');
    pieces.push_back(text.substr(0, lf));
    if (lf == std::string_view::npos) return pieces;
    text.remove_prefix(lf + 1);
  }
}

// Every line but one is the same, in the same place; or the file is the old
// one with lines added at its end.
bool one_line_changed(std::string_view before, std::string_view after) {
  if (after.substr(0, before.size()) == before) return true;
  const auto a = lf_pieces(before), b = lf_pieces(after);
  if (a.size() != b.size()) return false;
  std::size_t changed = 0;
  for (std::size_t i = 0; i < a.size(); ++i) changed += a[i] != b[i] ? 1 : 0;
  return changed <= 1;
}

std::string_view after_utf8_bom(std::string_view bytes) {
  return bytes.substr(0, 3) == "\xEF\xBB\xBF" ? bytes.substr(3) : bytes;
}

bool is_utf16(std::string_view bytes) {
  const std::string_view rest = after_utf8_bom(bytes);
  return rest.substr(0, 2) == "\xFF\xFE" || rest.substr(0, 2) == "\xFE\xFF";
}

// The same byte-order marks in front, and so the same encoding.
bool same_encoding(std::string_view before, std::string_view after) {
  const std::size_t marks = (before.size() - after_utf8_bom(before).size()) + (is_utf16(before) ? 2 : 0);
  return after.substr(0, marks) == before.substr(0, marks) && is_utf16(after) == is_utf16(before);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::size_t row = in.ConsumeIntegralInRange<std::size_t>(0, std::size(qw::SETTING_DEFS));
  const bool value = in.ConsumeBool();
  const std::string other_key = in.ConsumeRandomLengthString(24);
  const bool has_file = in.ConsumeBool();
  const std::string bytes = in.ConsumeRemainingBytesAsString();

  (void)qw::parse_settings(bytes);
  const auto text = qw::decode_text_file(bytes);
  const qw::SettingsList list = qw::parse_settings(text ? *text : std::string());
  for (const auto& [key, on] : list) {
    QW_FUZZ_CHECK(qw::trim(key) == key && key.find('=') == std::string::npos);
    QW_FUZZ_CHECK(key.find('\n') == std::string::npos);
  }

  const std::string key = row < std::size(qw::SETTING_DEFS) ? qw::SETTING_DEFS[row].key : other_key;
  const std::optional<std::string> file = has_file ? std::optional<std::string>(bytes) : std::nullopt;
  const auto saved = qw::render_saved_settings(file, key, value);
  const bool decodes = !has_file || text.has_value();
  QW_FUZZ_CHECK(saved.has_value() == (qw::find_setting_def(key) != nullptr && decodes));
  if (!saved) return 0;

  // Readers can read what was saved, and read the new value for key.
  const auto saved_text = qw::decode_text_file(*saved);
  QW_FUZZ_CHECK(saved_text.has_value());
  const qw::SettingsList reread = qw::parse_settings(*saved_text);
  QW_FUZZ_CHECK(qw::lookup_setting(reread, key) == value);
  // A file answers every other lookup as it did, and keeps all its other
  // lines: as text, and as bytes in the encoding it came in.
  if (has_file) {
    for (const qw::SettingDef& def : qw::SETTING_DEFS) {
      if (def.key == key) continue;
      QW_FUZZ_CHECK(qw::lookup_setting(reread, def.key) == qw::lookup_setting(list, def.key));
    }
    QW_FUZZ_CHECK(one_line_changed(*text, *saved_text));
    QW_FUZZ_CHECK(same_encoding(bytes, *saved));
    if (!is_utf16(bytes)) QW_FUZZ_CHECK(one_line_changed(bytes, *saved));
  }
  // Saving the same again leaves the file as it is.
  QW_FUZZ_CHECK(qw::render_saved_settings(saved, key, value) == saved);
  return 0;
}
