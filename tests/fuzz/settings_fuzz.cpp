// settings.txt, a file users edit by hand. The bytes take the programs' own
// path (decode_text_file: UTF-8, or UTF-16 after its byte-order mark; an
// undecodable file reads as empty); the parser also gets them raw, on which
// it must be total.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "core/settings.hpp"
#include "core/text.hpp"
#include "fuzz_support.hpp"

namespace {

// What the file says for key when a save rewrites it: its first entry.
std::optional<bool> first_entry(const qw::SettingsList& list, std::string_view key) {
  for (const auto& [k, on] : list) {
    if (k == key) return on;
  }
  return std::nullopt;
}

// The written form: "key=on\n" or "key=off\n" per stored table key, in table
// order, each key at most once, nothing else.
bool is_written_form(std::string_view text) {
  std::size_t row = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return false;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    bool known = false;
    for (; row < std::size(qw::SETTING_DEFS) && !known; ++row) {
      const std::string key = qw::SETTING_DEFS[row].key;
      known = line == key + "=on" || line == key + "=off";
    }
    if (!known) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::size_t row = in.ConsumeIntegralInRange<std::size_t>(0, std::size(qw::SETTING_DEFS));
  const bool value = in.ConsumeBool();
  const std::string other_key = in.ConsumeRandomLengthString(24);
  const std::string bytes = in.ConsumeRemainingBytesAsString();

  (void)qw::parse_settings(bytes);
  const auto text = qw::decode_text_file(bytes);
  const qw::SettingsList list = qw::parse_settings(text ? *text : std::string());
  for (const auto& [key, on] : list) {
    QW_FUZZ_CHECK(qw::trim(key) == key && key.find('=') == std::string::npos);
    QW_FUZZ_CHECK(key.find('\n') == std::string::npos);
  }

  const std::string key = row < std::size(qw::SETTING_DEFS) ? qw::SETTING_DEFS[row].key : other_key;
  const auto saved = qw::render_saved_settings(list, key, value);
  QW_FUZZ_CHECK(saved.has_value() == (qw::find_setting_def(key) != nullptr));
  if (!saved) return 0;
  QW_FUZZ_CHECK(is_written_form(*saved));

  // Read back, the saved switch has its new value and every other table key
  // the value the rewrite keeps (its first entry), or its default.
  const qw::SettingsList reread = qw::parse_settings(*saved);
  for (const qw::SettingDef& def : qw::SETTING_DEFS) {
    const bool want = def.key == key ? value : first_entry(list, def.key).value_or(def.default_on);
    QW_FUZZ_CHECK(qw::lookup_setting(reread, def.key) == want);
  }
  // Saving the same again leaves the file as it is.
  QW_FUZZ_CHECK(qw::render_saved_settings(reread, key, value) == saved);
  return 0;
}
