#include "tray/apps/process_identity.hpp"

namespace qw {
namespace {

std::uint64_t little_endian(const unsigned char* bytes, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t i = count; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

}  // namespace

CommandLineDescriptor parse_command_line_descriptor(const unsigned char (&bytes)[COMMAND_LINE_DESCRIPTOR_BYTES]) {
  CommandLineDescriptor descriptor;
  descriptor.length = static_cast<std::uint16_t>(little_endian(bytes, 2));
  descriptor.maximum_length = static_cast<std::uint16_t>(little_endian(bytes + 2, 2));
  descriptor.buffer = little_endian(bytes + 8, 8);
  return descriptor;
}

std::optional<std::size_t> command_line_units(const CommandLineDescriptor& descriptor) {
  if (descriptor.length < COMMAND_LINE_MIN_BYTES || descriptor.length > COMMAND_LINE_MAX_BYTES) {
    return std::nullopt;
  }
  if (!remote_pointer_usable(descriptor.buffer)) return std::nullopt;
  return descriptor.length / 2;
}

}  // namespace qw
