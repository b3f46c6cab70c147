// frozen-pids.txt, which a tray reads back at its start after an earlier one
// ended: bytes anyone who can write the program folder may have damaged.
// Oracle: a line reader of its own on std::from_chars; and what the tray
// writes reads back as the same keys.
#include <fuzzer/FuzzedDataProvider.h>

#include <charconv>
#include <string>
#include <vector>

#include "core/text.hpp"
#include "fuzz_support.hpp"
#include "tray/guard/frozen_file.hpp"

namespace {

template <typename Number>
bool whole_number(std::string_view text, Number& out) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

std::vector<qw::ProcessKey> reference_keys(std::string_view text) {
  std::vector<qw::ProcessKey> keys;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const auto fields = qw::split_whitespace(text.substr(start, end - start));
    start = end + 1;
    qw::ProcessKey key;
    if (fields.size() == 2 && whole_number(fields[0], key.pid) &&
        whole_number(fields[1], key.created) && key.pid != 0) {
      keys.push_back(key);
    }
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  std::vector<qw::ProcessKey> written(in.ConsumeIntegralInRange<std::size_t>(0, 6));
  for (qw::ProcessKey& key : written) {
    key.pid = in.ConsumeIntegralInRange<std::uint32_t>(1, UINT32_MAX);
    key.created = in.ConsumeIntegral<std::uint64_t>();
  }
  const std::string text = in.ConsumeRemainingBytesAsString();

  const std::vector<qw::ProcessKey> keys = qw::parse_frozen_file(text);
  QW_FUZZ_CHECK(keys == reference_keys(text));
  // Written again, the keys read back unchanged, and so does the file the
  // tray writes itself, with a damaged tail after it.
  QW_FUZZ_CHECK(qw::parse_frozen_file(qw::format_frozen_file(keys)) == keys);
  QW_FUZZ_CHECK(qw::parse_frozen_file(qw::format_frozen_file(written)) == written);
  std::vector<qw::ProcessKey> both = written;
  both.insert(both.end(), keys.begin(), keys.end());
  QW_FUZZ_CHECK(qw::parse_frozen_file(qw::format_frozen_file(written) + text) == both);
  return 0;
}
