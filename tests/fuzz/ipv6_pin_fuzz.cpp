// expected-exit-ipv6.txt: whatever the file holds, the pin is its trimmed
// text exactly when that is a valid IPv6 address, and a pin matches every
// spelling of its own 16 bytes (full, compressed, upper case, with blanks
// around) and no other address: a round trip through the spellings of the
// bytes the input starts with.
#include <arpa/inet.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/domain/ipv6_exit.hpp"
#include "core/domain/state_files.hpp"
#include "core/support/ipv6.hpp"
#include "core/support/text.hpp"
#include "fuzz_support.hpp"

namespace {

std::string full_form(const std::uint8_t* bytes) {
  std::string out;
  char group[8];
  for (int i = 0; i < 16; i += 2) {
    std::snprintf(group, sizeof(group), "%s%02x%02x", i ? ":" : "", bytes[i], bytes[i + 1]);
    out += group;
  }
  return out;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

const char* const BLANKS[] = {"", " ", "\t", "\r\n", "\xEF\xBB\xBF", "\n\n"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = qw::fuzz::as_text(data, size);
  const auto pin = qw::pinned_ipv6_from_text(text);
  const std::string_view trimmed = qw::trim(text);
  QW_FUZZ_CHECK(pin == (qw::is_valid_ipv6(trimmed) ? std::optional<std::string>(trimmed)
                                                    : std::nullopt));
  if (pin) {
    QW_FUZZ_CHECK(qw::ipv6_verdict(*pin, *pin) == qw::Ipv6Verdict::Pinned);
    QW_FUZZ_CHECK(qw::ipv6_verdict(*pin, std::nullopt) == qw::Ipv6Verdict::NoPath);
  }

  if (size < 17) return 0;
  in6_addr address{};
  std::memcpy(&address, data, 16);
  char compressed[INET6_ADDRSTRLEN] = {};
  QW_FUZZ_CHECK(inet_ntop(AF_INET6, &address, compressed, sizeof(compressed)) != nullptr);
  const std::string spellings[] = {compressed, full_form(data), upper(compressed),
                                   upper(full_form(data))};
  const std::string blank = BLANKS[data[16] % std::size(BLANKS)];
  for (const std::string& spelling : spellings) {
    const auto read = qw::pinned_ipv6_from_text(blank + spelling + blank);
    // A byte-order mark is no blank: the file reader removes it before.
    if (blank == "\xEF\xBB\xBF") {
      QW_FUZZ_CHECK(!read);
      continue;
    }
    QW_FUZZ_CHECK(read && *read == spelling);
    for (const std::string& other : spellings) {
      QW_FUZZ_CHECK(qw::ipv6_verdict(*read, other) == qw::Ipv6Verdict::Pinned);
    }
    // One bit off is another address, a bypass.
    std::uint8_t changed[16];
    std::memcpy(changed, data, 16);
    changed[data[16] % 16] ^= static_cast<std::uint8_t>(1u << (data[16] % 8));
    QW_FUZZ_CHECK(qw::ipv6_verdict(*read, full_form(changed)) == qw::Ipv6Verdict::Bypass);
  }
  return 0;
}
