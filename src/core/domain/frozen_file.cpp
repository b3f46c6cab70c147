#include "core/domain/frozen_file.hpp"

#include <algorithm>
#include <charconv>

#include "core/support/text.hpp"

namespace qw {
namespace {

// Each release before the count was written down suspended a process it
// took back once more and resumed it twice.
constexpr unsigned UNCOUNTED_RESUMES = 2;

template <typename Number>
bool parse_number(std::string_view text, Number& out) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

// Digits only, but any number of them: a huge count still owes resumes.
bool parse_count(std::string_view text, unsigned& out) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  std::uint64_t value = 0;
  const bool fits = parse_number(text, value);
  out = fits ? static_cast<unsigned>(std::clamp<std::uint64_t>(value, 1, MAX_RESUMES_OWED)) : MAX_RESUMES_OWED;
  return true;
}

}  // namespace

std::string format_frozen_file(const std::vector<FrozenRecord>& records) {
  std::string text;
  for (const FrozenRecord& record : records) {
    text += std::to_string(record.pid) + " " + std::to_string(record.created) + " " +
            std::to_string(record.resumes) + "\n";
  }
  return text;
}

std::vector<FrozenRecord> parse_frozen_file(std::string_view text) {
  std::vector<FrozenRecord> records;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::vector<std::string_view> fields = split_whitespace(line);
    FrozenRecord record;
    record.resumes = UNCOUNTED_RESUMES;
    if ((fields.size() == 2 || fields.size() == 3) && parse_number(fields[0], record.pid) &&
        parse_number(fields[1], record.created) && record.pid != 0 &&
        (fields.size() == 2 || parse_count(fields[2], record.resumes))) {
      records.push_back(record);
    }
  }
  return records;
}

std::vector<FrozenRecord> with_one_more_resume(std::vector<FrozenRecord> records) {
  for (FrozenRecord& record : records) record.resumes = std::min(record.resumes + 1, MAX_RESUMES_OWED);
  return records;
}

}  // namespace qw
