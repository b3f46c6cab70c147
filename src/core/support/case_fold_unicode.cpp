// Full Unicode lowering, in an object of its own so that a program that
// folds only ASCII does not carry the table.
#include "core/support/case_fold.hpp"

#include <algorithm>

#include "core/support/case_fold_table.hpp"
#include "core/support/text.hpp"

namespace qw {
namespace {

constexpr char32_t CAPITAL_I_WITH_DOT = 0x130;
constexpr char32_t COMBINING_DOT_ABOVE = 0x307;

void append_wide(std::wstring& out, char32_t cp) {
  if (sizeof(wchar_t) == 2 && cp >= 0x10000) {
    out += static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
    out += static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
  } else {
    out += static_cast<wchar_t>(cp);
  }
}

}  // namespace

char32_t lower_code_point(char32_t cp) {
  if (cp < 0x80) return fold_ascii(cp);
  const LowerCaseRun* end = LOWER_CASE_RUNS + LOWER_CASE_RUN_COUNT;
  const LowerCaseRun* after = std::upper_bound(
      LOWER_CASE_RUNS, end, cp, [](char32_t c, const LowerCaseRun& run) { return c < run.first; });
  if (after == LOWER_CASE_RUNS) return cp;
  const LowerCaseRun& run = *(after - 1);
  const char32_t step = cp - run.first;
  if (step % run.stride != 0 || step / run.stride >= run.count) return cp;
  return static_cast<char32_t>(static_cast<std::int64_t>(cp) + run.offset);
}

std::string to_lower_full(std::string_view utf8) {
  // utf8_to_wide replaces invalid sequences; on Windows its result is
  // UTF-16, elsewhere one unit per code point.
  const std::wstring wide = utf8_to_wide(utf8);
  std::wstring out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t cp = static_cast<char32_t>(wide[i]);
    if (sizeof(wchar_t) == 2 && cp >= 0xD800 && cp <= 0xDBFF && i + 1 < wide.size()) {
      const auto low = static_cast<char32_t>(wide[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    if (cp == CAPITAL_I_WITH_DOT) {
      out += L'i';
      append_wide(out, COMBINING_DOT_ABOVE);
    } else {
      append_wide(out, lower_code_point(cp));
    }
  }
  return wide_to_utf8(std::wstring_view(out));
}

}  // namespace qw
