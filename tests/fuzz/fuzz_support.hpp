// Shared pieces of the libFuzzer harnesses: a property check that turns a
// wrong answer into a crash (so libFuzzer keeps the input), and the ways the
// programs' own inputs are shaped before they reach a parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/support/text.hpp"

namespace qw::fuzz {

[[noreturn]] inline void property_failed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, what);
  std::abort();
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Text that came from Windows as UTF-16 (an argument, an environment value):
// always valid UTF-8 and never holding a NUL, which ends a wide string.
inline std::string as_windows_text(std::string_view bytes) {
  return sanitize_utf8(bytes.substr(0, bytes.find('\0')));
}

}  // namespace qw::fuzz

#define QW_FUZZ_CHECK(condition)                                                  \
  do {                                                                            \
    if (!(condition)) ::qw::fuzz::property_failed(#condition, __FILE__, __LINE__); \
  } while (false)
