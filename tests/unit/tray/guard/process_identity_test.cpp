// The checks between the steps of reading another process's command line.
#include "tray/guard/process_identity.hpp"

#include <gtest/gtest.h>

namespace qw {
namespace {

// Checks what a command line descriptor copied from another process must satisfy before its text
// is read. Raw bytes are parsed into a length, a maximum and a buffer address; command_line_units
// turns these into a number of two-byte units, or nullopt to read nothing; command_line_too_long
// tells a sound but oversized line from garbage.
TEST(CommandLineBounds, LengthAndBufferDecideHowMuchIsRead) {
  struct Row {
    const char* name;
    std::uint16_t length;
    std::uint16_t maximum;
    std::uint64_t buffer;
    // The byte length is halved and rounded down, so 7 gives 3. Zero units and nullopt differ:
    // length 1 gives 0, length 0 gives nullopt. The limit applies to bytes before halving, so
    // 16385 is refused although it would also halve to 8192.
    std::optional<std::size_t> units;
  } rows[] = {
      {"empty string", 0, 2, 0x1000, std::nullopt},
      {"one byte: zero whole units", 1, 2, 0x1000, 0},
      {"two bytes", 2, 4, 0x1000, 1},
      {"odd length rounds down", 7, 8, 0x1000, 3},
      {"the largest allowed", 16384, 16386, 0x1000, 8192},
      {"one byte too long", 16385, 16386, 0x1000, std::nullopt},
      {"the largest a descriptor can claim", 65535, 65535, 0x1000, std::nullopt},
      {"null buffer", 40, 42, 0, std::nullopt},
      {"maximum below length does not matter", 40, 2, 0x1000, 20},
      {"a high address", 40, 42, 0x00007FFFFFFF0000ULL, 20},
  };
  for (const Row& row : rows) {
    CommandLineDescriptor d;
    d.length = row.length;
    d.maximum_length = row.maximum;
    d.buffer = row.buffer;
    EXPECT_EQ(command_line_units(d), row.units) << row.name;
  }
}

// Too long to read, and so left to the process query: only a whole, sound
// descriptor; the 0x55 bytes of a process Wine is still starting are not.
TEST(CommandLineBounds, TooLongOnlyForASoundDescriptor) {
  struct Row {
    const char* name;
    std::uint16_t length;
    // Unlike in command_line_units, the maximum counts here: length 18000 with a maximum of 100 is
    // not sound.
    std::uint16_t maximum;
    std::uint64_t buffer;
    // False covers both a line short enough to read and a descriptor that makes no sense, so it
    // does not by itself mean the line can be read. 0x5555 is 21845, above the 16384 limit, but it
    // is odd and therefore refused like 18001.
    bool too_long;
  } rows[] = {
      {"18000 bytes", 18000, 18002, 0x1000, true},
      {"the largest read", 16384, 16386, 0x1000, false},
      {"a short line", 40, 42, 0x1000, false},
      {"still starting: 0x55 bytes", 0x5555, 0x5555, 0x5555555555555555ULL, false},
      {"odd length", 18001, 18002, 0x1000, false},
      {"longer than its maximum", 18000, 100, 0x1000, false},
      {"null buffer", 18000, 18002, 0, false},
      {"a kernel address", 18000, 18002, 0xFFFF800000000000ULL, false},
  };
  for (const Row& row : rows) {
    CommandLineDescriptor d;
    d.length = row.length;
    d.maximum_length = row.maximum;
    d.buffer = row.buffer;
    EXPECT_EQ(command_line_too_long(d), row.too_long) << row.name;
  }
}

TEST(CommandLineBounds, DescriptorIsLittleEndianWithPaddingIgnored) {
  // The padding puts the address at offset 8. Its bytes are non-zero so that a parser starting the
  // address at offset 4 would give a different value.
  const unsigned char raw[COMMAND_LINE_DESCRIPTOR_BYTES] = {
      0x34, 0x12, 0x78, 0x56, 0xAA, 0xBB, 0xCC, 0xDD,  // length, maximum, padding
      0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
  const CommandLineDescriptor d = parse_command_line_descriptor(raw);
  EXPECT_EQ(d.length, 0x1234);
  EXPECT_EQ(d.maximum_length, 0x5678);
  EXPECT_EQ(d.buffer, 0x0102030405060708ULL);
}

// Both offsets hold for the 64-bit layout; a 32-bit process keeps these fields elsewhere, so using
// them there would read unrelated memory.
TEST(CommandLineBounds, PointersAndOffsetsOfA64BitProcess) {
  EXPECT_FALSE(remote_pointer_usable(0));
  EXPECT_TRUE(remote_pointer_usable(0x10000));
  EXPECT_EQ(PEB_PARAMETERS_OFFSET, 0x20u);
  EXPECT_EQ(PARAMETERS_COMMAND_LINE_OFFSET, 0x70u);
}

}  // namespace
}  // namespace qw
