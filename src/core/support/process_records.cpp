#include "core/support/process_records.hpp"

#include <cstdint>
#include <cstring>

namespace qw {
namespace {

template <typename T>
T field(const unsigned char* record, std::size_t offset) {
  T value;
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}

// The record's image name when its pointer and length lie inside the bytes
// and are aligned for UTF-16; empty otherwise.
std::u16string_view image_name(const unsigned char* data, std::size_t size,
                               const unsigned char* record) {
  const auto length = field<std::uint16_t>(record, process_record::NAME_LENGTH);
  const auto address = field<std::uint64_t>(record, process_record::NAME_BUFFER);
  const auto base = reinterpret_cast<std::uintptr_t>(data);
  if (length == 0 || length % 2 != 0 || address % alignof(char16_t) != 0) return {};
  if (address < base || address - base > size || size - (address - base) < length) return {};
  const auto* name = data + (address - base);
  return {reinterpret_cast<const char16_t*>(name), static_cast<std::size_t>(length / 2)};
}

}  // namespace

void walk_process_records(const unsigned char* data, std::size_t size,
                          const std::function<bool(const ProcessEntry&)>& visit) {
  std::size_t at = 0;
  while (size - at >= process_record::MIN_SIZE) {
    const unsigned char* record = data + at;
    ProcessEntry entry;
    entry.pid = static_cast<std::uint32_t>(field<std::uint64_t>(record, process_record::PROCESS_ID));
    entry.parent = static_cast<std::uint32_t>(field<std::uint64_t>(record, process_record::PARENT_ID));
    entry.session = field<std::uint32_t>(record, process_record::SESSION_ID);
    entry.created = field<std::uint64_t>(record, process_record::CREATE_TIME);
    entry.image = image_name(data, size, record);
    if (!visit(entry)) return;
    const auto next = field<std::uint32_t>(record, process_record::NEXT_OFFSET);
    // Every link moves forward by at least one record, so the walk ends.
    if (next < process_record::MIN_SIZE || next > size - at) return;
    at += next;
  }
}

}  // namespace qw
