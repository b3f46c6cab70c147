#include "tray/guard/dns_watch.hpp"

#include "core/support/case_fold.hpp"
#include "core/support/text.hpp"

namespace qw {

std::string dns_lookup_reason() {
  return std::string(WATCHED_DOMAIN_1) + " / " + WATCHED_DOMAIN_2 + " DNS lookup detected";
}

std::u16string_view bounded_dns_name(const char16_t* name, std::size_t max_chars) {
  std::size_t units = 0;
  for (std::size_t chars = 0; chars < max_chars && name[units] != 0; ++chars) {
    // The unit after a nonzero one is at worst the terminator, so looking ahead stays in bounds; a
    // lone high surrogate advances by 1.
    const bool pair = name[units] >= 0xD800 && name[units] <= 0xDBFF &&
                      name[units + 1] >= 0xDC00 && name[units + 1] <= 0xDFFF;
    units += pair ? 2 : 1;
  }
  return std::u16string_view(name, units);
}

bool holds_watched_domain(std::u16string_view name) {
  return icontains_ascii(name, WATCHED_DOMAIN_1) || icontains_ascii(name, WATCHED_DOMAIN_2);
}

bool note_dns_name(std::u16string_view name, DnsSeenNames& seen) {
  if (name.empty() || !holds_watched_domain(name)) return false;
  // Letter case is kept, so Claude.ai and claude.ai count as two names.
  return seen.insert(wide_to_utf8(name)).second;
}

}  // namespace qw
