// frozen-pids.txt, which a tray reads back at its start after an earlier one
// ended: bytes anyone who can write the program folder may have damaged.
// Oracle: a line reader of its own on std::from_chars; and what the tray
// writes reads back as the same records.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "core/domain/frozen_file.hpp"
#include "core/support/text.hpp"
#include "fuzz_support.hpp"

namespace {

template <typename Number>
bool whole_number(std::string_view text, Number& out) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

// Digits only, any number of them; a count outside 1 to the maximum owes
// the nearest bound.
bool resume_count(std::string_view text, unsigned& out) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  const std::size_t first = std::min(text.find_first_not_of('0'), text.size());
  std::uint64_t value = 0;
  if (text.size() - first > 19) {
    value = UINT64_MAX;
  } else if (!whole_number(text, value)) {
    return false;
  }
  out = static_cast<unsigned>(std::clamp<std::uint64_t>(value, 1, qw::MAX_RESUMES_OWED));
  return true;
}

std::vector<qw::FrozenRecord> reference_records(std::string_view text) {
  std::vector<qw::FrozenRecord> records;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const auto fields = qw::split_whitespace(text.substr(start, end - start));
    start = end + 1;
    qw::FrozenRecord record;
    record.resumes = 2;  // a line of a release that wrote no count
    if ((fields.size() == 2 || fields.size() == 3) && whole_number(fields[0], record.pid) &&
        whole_number(fields[1], record.created) && record.pid != 0 &&
        (fields.size() == 2 || resume_count(fields[2], record.resumes))) {
      records.push_back(record);
    }
  }
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  std::vector<qw::FrozenRecord> written(in.ConsumeIntegralInRange<std::size_t>(0, 6));
  for (qw::FrozenRecord& record : written) {
    record.pid = in.ConsumeIntegralInRange<std::uint32_t>(1, UINT32_MAX);
    record.created = in.ConsumeIntegral<std::uint64_t>();
    record.resumes = in.ConsumeIntegralInRange<unsigned>(1, qw::MAX_RESUMES_OWED);
  }
  const std::string text = in.ConsumeRemainingBytesAsString();

  const std::vector<qw::FrozenRecord> records = qw::parse_frozen_file(text);
  QW_FUZZ_CHECK(records == reference_records(text));
  // Written again, the records read back unchanged, and so does the file
  // the tray writes itself, with a damaged tail after it.
  QW_FUZZ_CHECK(qw::parse_frozen_file(qw::format_frozen_file(records)) == records);
  QW_FUZZ_CHECK(qw::parse_frozen_file(qw::format_frozen_file(written)) == written);
  std::vector<qw::FrozenRecord> both = written;
  both.insert(both.end(), records.begin(), records.end());
  QW_FUZZ_CHECK(qw::parse_frozen_file(qw::format_frozen_file(written) + text) == both);
  // A take-back owes one resume more, never past the maximum.
  for (const qw::FrozenRecord& record : qw::with_one_more_resume(records)) {
    QW_FUZZ_CHECK(record.resumes >= 2 && record.resumes <= qw::MAX_RESUMES_OWED);
  }
  return 0;
}
