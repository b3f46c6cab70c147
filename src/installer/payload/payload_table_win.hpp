// The files the installer carries, in the order they are written, listed
// and deleted. Names and bytes come from the build, which assembles the
// release programs and the scripts verbatim into read-only data, with this
// record for each (src/installer/CMakeLists.txt lists them).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace qw {

struct Payload {
  const char* name;  // NUL-terminated
  const char* begin;
  const char* end;

  std::string_view bytes() const { return {begin, static_cast<std::size_t>(end - begin)}; }
};

std::span<const Payload> payload_table();

}  // namespace qw
