// The checks between the steps of reading another process's command line.
#include "tray/apps/process_identity.hpp"

#include <gtest/gtest.h>

namespace qw {
namespace {

TEST(CommandLineBounds, LengthAndBufferDecideHowMuchIsRead) {
  struct Row {
    const char* name;
    std::uint16_t length;
    std::uint16_t maximum;
    std::uint64_t buffer;
    std::optional<std::size_t> units;
  } rows[] = {
      {"empty string", 0, 2, 0x1000, std::nullopt},
      {"one byte: zero whole units", 1, 2, 0x1000, 0},
      {"two bytes", 2, 4, 0x1000, 1},
      {"odd length rounds down", 7, 8, 0x1000, 3},
      {"a 9000-character line, whole", 18000, 18002, 0x1000, 9000},
      {"a 20 Ki-character line, whole", 40960, 40962, 0x1000, 20480},
      {"the largest a string holds", 65534, 65534, 0x1000, 32767},
      {"one byte more, which no sound string has", 65535, 65535, 0x1000, std::nullopt},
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

TEST(CommandLineBounds, DescriptorIsLittleEndianWithPaddingIgnored) {
  const unsigned char raw[COMMAND_LINE_DESCRIPTOR_BYTES] = {
      0x34, 0x12, 0x78, 0x56, 0xAA, 0xBB, 0xCC, 0xDD,  // length, maximum, padding
      0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
  const CommandLineDescriptor d = parse_command_line_descriptor(raw);
  EXPECT_EQ(d.length, 0x1234);
  EXPECT_EQ(d.maximum_length, 0x5678);
  EXPECT_EQ(d.buffer, 0x0102030405060708ULL);
}

TEST(CommandLineBounds, PointersAndOffsetsOfA64BitProcess) {
  EXPECT_FALSE(remote_pointer_usable(0));
  EXPECT_TRUE(remote_pointer_usable(0x10000));
  EXPECT_EQ(PEB_PARAMETERS_OFFSET, 0x20u);
  EXPECT_EQ(PARAMETERS_COMMAND_LINE_OFFSET, 0x70u);
}

}  // namespace
}  // namespace qw
