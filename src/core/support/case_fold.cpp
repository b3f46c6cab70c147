// ASCII case folding.
#include "core/support/case_fold.hpp"

namespace qw {

bool iequals_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold_ascii(a[i]) != fold_ascii(b[i])) return false;
  }
  return true;
}

std::string to_lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = fold_ascii(c);
  return out;
}

bool icontains_ascii(std::u16string_view text, std::string_view lower_word) {
  if (lower_word.size() > text.size()) return false;
  for (std::size_t at = 0; at + lower_word.size() <= text.size(); ++at) {
    std::size_t k = 0;
    while (k < lower_word.size() &&
           fold_ascii(text[at + k]) == static_cast<char16_t>(lower_word[k])) {
      ++k;
    }
    if (k == lower_word.size()) return true;
  }
  return false;
}

}  // namespace qw
