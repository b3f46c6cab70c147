#include "tray/guard/dns_watch.hpp"

#include "core/domain/settings.hpp"
#include "core/support/text.hpp"

namespace qw {
namespace {

char16_t fold_ascii(char16_t c) { return (c >= u'A' && c <= u'Z') ? c + 32 : c; }

// domain is ASCII and lower case.
bool contains_folded(std::u16string_view name, std::string_view domain) {
  if (domain.size() > name.size()) return false;
  for (std::size_t at = 0; at + domain.size() <= name.size(); ++at) {
    std::size_t k = 0;
    while (k < domain.size() && fold_ascii(name[at + k]) == static_cast<char16_t>(domain[k])) ++k;
    if (k == domain.size()) return true;
  }
  return false;
}

}  // namespace

std::string dns_lookup_reason() {
  return std::string(WATCHED_DOMAIN_1) + " / " + WATCHED_DOMAIN_2 + " DNS lookup detected";
}

std::u16string_view bounded_dns_name(const char16_t* name, std::size_t max_chars) {
  std::size_t units = 0;
  for (std::size_t chars = 0; chars < max_chars && name[units] != 0; ++chars) {
    const bool pair = name[units] >= 0xD800 && name[units] <= 0xDBFF &&
                      name[units + 1] >= 0xDC00 && name[units + 1] <= 0xDFFF;
    units += pair ? 2 : 1;
  }
  return std::u16string_view(name, units);
}

bool holds_watched_domain(std::u16string_view name) {
  return contains_folded(name, WATCHED_DOMAIN_1) || contains_folded(name, WATCHED_DOMAIN_2);
}

bool note_dns_name(std::u16string_view name, DnsSeenNames& seen) {
  if (name.empty() || !holds_watched_domain(name)) return false;
  return seen.insert(wide_to_utf8(name)).second;
}

}  // namespace qw
