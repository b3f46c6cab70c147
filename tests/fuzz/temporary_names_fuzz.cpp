// The fresh files of a replacement, as the folder listing shows them: a
// name some other program chose may look like one, and only the writers'
// own pattern, "{target}.{digits}.tmp", letter case aside, is ever deleted.
// Oracle: the pattern checked on lowered copies; every name a writer makes
// is recognised.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "core/support/file_io.hpp"
#include "fuzz_support.hpp"

namespace {

std::string lowered(std::string text) {
  for (char& c : text) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  return text;
}

bool reference_is_temporary(const std::string& target, const std::string& name) {
  const std::string t = lowered(target), n = lowered(name);
  const std::string tail = ".tmp";
  if (n.size() < t.size() + 1 + 1 + tail.size()) return false;
  if (n.compare(0, t.size(), t) != 0 || n[t.size()] != '.') return false;
  if (n.compare(n.size() - tail.size(), tail.size(), tail) != 0) return false;
  const std::string digits = n.substr(t.size() + 1, n.size() - tail.size() - t.size() - 1);
  return digits.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const unsigned long writer = in.ConsumeIntegral<std::uint32_t>();
  const std::string target = in.ConsumeRandomLengthString(40);
  const std::string name = in.ConsumeRemainingBytesAsString();

  QW_FUZZ_CHECK(qw::is_temporary_of(target, name) == reference_is_temporary(target, name));
  const std::string made = qw::temporary_path(target, writer);
  QW_FUZZ_CHECK(qw::is_temporary_of(target, made));
  QW_FUZZ_CHECK(made.compare(0, target.size(), target) == 0);
  return 0;
}
