// The six files the installer carries, in the order they are written,
// listed and deleted. Names and bytes come from the build, which assembles
// the release programs and the scripts verbatim into read-only data.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace qw {

struct Payload {
  const char* name;
  std::string_view bytes;
};

inline constexpr std::size_t PAYLOAD_COUNT = 6;

const std::array<Payload, PAYLOAD_COUNT>& payload_table();

}  // namespace qw
