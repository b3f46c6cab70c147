// Reading another process's command line out of its memory, the checks
// between the steps: where the pointers sit in a 64-bit process, and how
// much of the string may be read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qw {

// The ProcessParameters pointer in the PEB, and the CommandLine string
// descriptor in the process parameters.
inline constexpr std::uint64_t PEB_PARAMETERS_OFFSET = 0x20;
inline constexpr std::uint64_t PARAMETERS_COMMAND_LINE_OFFSET = 0x70;
inline constexpr std::size_t COMMAND_LINE_DESCRIPTOR_BYTES = 16;
inline constexpr std::uint16_t COMMAND_LINE_MIN_BYTES = 1;
// A UNICODE_STRING holds at most 65,534 bytes of text: the whole line is read.
inline constexpr std::uint16_t COMMAND_LINE_MAX_BYTES = 65534;

// A UNICODE_STRING as a 64-bit process holds it: length and maximum length
// in bytes, four bytes of padding, the buffer address.
struct CommandLineDescriptor {
  std::uint16_t length = 0;
  std::uint16_t maximum_length = 0;
  std::uint64_t buffer = 0;
};

// From the 16 bytes read at parameters + 0x70 (little-endian).
CommandLineDescriptor parse_command_line_descriptor(const unsigned char (&bytes)[COMMAND_LINE_DESCRIPTOR_BYTES]);

// How many UTF-16 units to read: length / 2, rounded down; none when the
// length lies outside 1..65534 or the buffer is null. Only the length
// counts; the maximum length is the other process's to claim.
std::optional<std::size_t> command_line_units(const CommandLineDescriptor& descriptor);

// A pointer read from the other process is usable only when not null.
inline bool remote_pointer_usable(std::uint64_t address) { return address != 0; }

}  // namespace qw
