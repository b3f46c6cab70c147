// Argument lists for the option harnesses: each argument is either one of a
// program's own words (an option, a near miss of one, an address) or free
// text as Windows hands it over (valid UTF-8, no NUL).
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_support.hpp"

namespace qw::fuzz {

template <std::size_t N>
std::vector<std::string> consume_arguments(FuzzedDataProvider& in, const char* const (&words)[N]) {
  std::vector<std::string> args;
  const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(0, 12);
  for (std::size_t i = 0; i < count && in.remaining_bytes() > 0; ++i) {
    if (in.ConsumeBool()) {
      args.emplace_back(in.PickValueInArray(words));
    } else {
      args.push_back(as_windows_text(in.ConsumeRandomLengthString(40)));
    }
  }
  return args;
}

// Options are whole arguments compared exactly: none of these may count.
inline std::vector<std::string> near_misses(const std::string& option) {
  std::string upper = option;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
  return {upper, " " + option, option + " ", option + "=1", option.substr(1), "\"" + option + "\"",
          option + '\0'};
}

}  // namespace qw::fuzz
