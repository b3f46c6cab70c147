#include "core/support/process_entry.hpp"

#include "core/support/case_fold.hpp"
#include "core/support/text.hpp"

namespace qw {

bool image_is(std::u16string_view image, std::string_view ascii_name) {
  for (const char c : ascii_name) {
    // Not the names the programs look for; compared the slow way.
    if (static_cast<unsigned char>(c) >= 0x80) return iequals_ascii(wide_to_utf8(image), ascii_name);
  }
  if (image.size() != ascii_name.size()) return false;
  for (std::size_t i = 0; i < image.size(); ++i) {
    const auto wanted = static_cast<char16_t>(static_cast<unsigned char>(ascii_name[i]));
    if (fold_ascii(image[i]) != fold_ascii(wanted)) return false;
  }
  return true;
}

}  // namespace qw
