// The one IPv4 check, on the texts that reach it: an echo body, a line of
// expected-exit-ip.txt, an "--ip" value. Raw bytes on purpose: the check is
// the last word on each of them and must be total on anything.
// glibc's inet_pton is the independent oracle (it takes no leading zeros and
// no blanks, which the rule allows).
#include <arpa/inet.h>

#include <string>

#include "core/domain/state_files.hpp"
#include "core/support/ipv4.hpp"
#include "core/support/text.hpp"
#include "fuzz_support.hpp"

namespace {

// The dotted quad without leading zeros, or none when the text holds
// anything but digits and dots.
std::optional<std::string> without_leading_zeros(std::string_view text) {
  std::string out;
  bool field_start = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      out += c;
      field_start = true;
    } else if (c >= '0' && c <= '9') {
      const bool more_digits = i + 1 < text.size() && text[i + 1] != '.';
      if (!(field_start && c == '0' && more_digits)) {
        out += c;
        field_start = false;
      }
    } else {
      return std::nullopt;
    }
  }
  return out;
}

bool pton_accepts(const std::string& text) {
  in_addr address{};
  return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

const char* const BLANKS[] = {"", " ", "\t", "\r\n", "\xC2\xA0", "\xE3\x80\x80", "\xE2\x80\xA8"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = qw::fuzz::as_text(data, size);
  const bool valid = qw::is_valid_ipv4(text);
  const std::string_view trimmed = qw::trim(text);
  QW_FUZZ_CHECK(qw::is_valid_ipv4(trimmed) == valid);

  const bool plain = trimmed.find('\0') == std::string_view::npos;
  if (plain && pton_accepts(std::string(trimmed))) QW_FUZZ_CHECK(valid);
  if (valid) {
    const auto canonical = without_leading_zeros(trimmed);
    QW_FUZZ_CHECK(canonical && pton_accepts(*canonical));
  }
  QW_FUZZ_CHECK(qw::pinned_ip_from_text(text) ==
                (valid ? std::optional<std::string>(trimmed) : std::nullopt));

  // Any four bytes make an address, with leading zeros and blanks around it;
  // a fifth field or a stray letter spoils it.
  if (size >= 6) {
    std::string quad = BLANKS[data[4] % std::size(BLANKS)];
    for (int i = 0; i < 4; ++i) {
      if (i > 0) quad += '.';
      std::string field = std::to_string(data[i]);
      if ((data[5] >> i) & 1 && field.size() < 3) field.insert(0, "0");
      quad += field;
    }
    quad += BLANKS[data[5] % std::size(BLANKS)];
    QW_FUZZ_CHECK(qw::is_valid_ipv4(quad));
    QW_FUZZ_CHECK(!qw::is_valid_ipv4(std::string(qw::trim(quad)) + ".1"));
    QW_FUZZ_CHECK(!qw::is_valid_ipv4(std::string(qw::trim(quad)) + "x"));
  }
  return 0;
}
