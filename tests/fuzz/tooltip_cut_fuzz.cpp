// The cut of a tooltip to the tip field's 127 UTF-16 units (or any other
// count). The tooltip is always valid UTF-8 (built from the program's own
// texts and a checked address), so the properties are checked on the
// repaired text; the raw bytes go through too, where the cut must stay a
// prefix and within the bounds. Oracle for the unit count: the code points
// of utf8_to_wide, two units for each one beyond U+FFFF.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "core/support/text.hpp"
#include "fuzz_support.hpp"
#include "tray/icon/tray_icon.hpp"

namespace {

std::size_t utf16_units(std::string_view valid_utf8) {
  std::size_t units = 0;
  for (const wchar_t c : qw::utf8_to_wide(valid_utf8)) units += static_cast<std::uint32_t>(c) > 0xFFFF ? 2 : 1;
  return units;
}

bool is_prefix(std::string_view part, std::string_view whole) {
  return whole.substr(0, part.size()) == part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::size_t max_units = in.ConsumeBool() ? 127 : in.ConsumeIntegralInRange<std::size_t>(0, 300);
  const std::string bytes = in.ConsumeRemainingBytesAsString();

  const std::string raw_cut = qw::cut_to_utf16_units(bytes, max_units);
  QW_FUZZ_CHECK(raw_cut.size() <= bytes.size() && is_prefix(raw_cut, bytes));

  const std::string text = qw::sanitize_utf8(bytes);
  const std::string cut = qw::cut_to_utf16_units(text, max_units);
  QW_FUZZ_CHECK(is_prefix(cut, text));
  QW_FUZZ_CHECK(qw::is_valid_utf8(cut));  // no character is split
  const std::size_t units = utf16_units(cut);
  QW_FUZZ_CHECK(units <= max_units);
  if (cut.size() < text.size()) {
    // The longest such prefix: the next character would not fit.
    const std::wstring rest = qw::utf8_to_wide(std::string_view(text).substr(cut.size()));
    QW_FUZZ_CHECK(units + (static_cast<std::uint32_t>(rest.front()) > 0xFFFF ? 2 : 1) > max_units);
  } else {
    QW_FUZZ_CHECK(utf16_units(text) <= max_units);
  }
  return 0;
}
