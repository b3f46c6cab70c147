#include "installer/payload/payload_table_win.hpp"

#include <cstdint>
#include <type_traits>

// The records and their count, from the payload_blobs.S that the build
// generates in table order: three addresses a record, as Payload lays them.
static_assert(std::is_standard_layout_v<qw::Payload> && sizeof(qw::Payload) == 3 * sizeof(void*));
extern "C" {
extern const std::uint64_t qw_payload_count;
extern const qw::Payload qw_payloads[];
}

namespace qw {

std::span<const Payload> payload_table() {
  return {qw_payloads, static_cast<std::size_t>(qw_payload_count)};
}

}  // namespace qw
