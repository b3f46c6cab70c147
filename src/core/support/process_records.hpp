// The records of the system's process list (SystemProcessInformation, the
// 64-bit layout), read out of the bytes the system filled in. Kept apart from
// the call itself so the bounds checks run, and are tested, on any platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/support/process_entry.hpp"

namespace qw {

// Calls visit for each record in list order until it returns false. A record
// that does not fit the bytes, or a link that points outside them or back,
// ends the walk; an image name that does not lie inside the bytes is read as
// empty. The entries' names point into data.
void walk_process_records(const unsigned char* data, std::size_t size,
                          const std::function<bool(const ProcessEntry&)>& visit);

// Offsets of the fields used, for building records in tests.
namespace process_record {
inline constexpr std::size_t NEXT_OFFSET = 0x00;   // u32, 0 in the last record
inline constexpr std::size_t CREATE_TIME = 0x20;   // i64
inline constexpr std::size_t NAME_LENGTH = 0x38;   // u16, in bytes
inline constexpr std::size_t NAME_BUFFER = 0x40;   // pointer
inline constexpr std::size_t PROCESS_ID = 0x50;    // pointer-sized
inline constexpr std::size_t PARENT_ID = 0x58;     // pointer-sized
inline constexpr std::size_t SESSION_ID = 0x64;    // u32
inline constexpr std::size_t MIN_SIZE = 0x68;
}  // namespace process_record

}  // namespace qw
