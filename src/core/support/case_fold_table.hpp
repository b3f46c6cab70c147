// The Unicode lower-case mappings as runs: first + k * stride for k < count
// lowers to that code point + offset. Sorted by first; runs do not overlap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qw {

struct LowerCaseRun {
  char32_t first;
  std::uint16_t count;
  std::uint8_t stride;
  std::int32_t offset;
};

extern const LowerCaseRun LOWER_CASE_RUNS[];
extern const std::size_t LOWER_CASE_RUN_COUNT;

}  // namespace qw
