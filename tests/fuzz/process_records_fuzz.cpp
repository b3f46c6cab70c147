// The process list as the system fills it in, here a hostile buffer: links
// and name pointers that lie, lengths past the end. Oracle: a walk of its
// own over the same bytes; every name the walk hands out lies inside them.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <vector>

#include "core/support/process_records.hpp"
#include "fuzz_support.hpp"

namespace {

namespace rec = qw::process_record;

struct Seen {
  std::uint32_t pid, session;
  std::uint64_t created;
  const void* name;
  std::size_t length;
  bool operator==(const Seen&) const = default;
};

template <typename T>
T read_at(const unsigned char* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

std::vector<Seen> reference_walk(const unsigned char* data, std::size_t size, std::size_t stop_after) {
  std::vector<Seen> seen;
  const auto base = reinterpret_cast<std::uintptr_t>(data);
  for (std::size_t at = 0; at + rec::MIN_SIZE <= size && seen.size() < stop_after;) {
    const unsigned char* r = data + at;
    Seen s{static_cast<std::uint32_t>(read_at<std::uint64_t>(r + rec::PROCESS_ID)),
           read_at<std::uint32_t>(r + rec::SESSION_ID), read_at<std::uint64_t>(r + rec::CREATE_TIME),
           nullptr, 0};
    const std::size_t bytes = read_at<std::uint16_t>(r + rec::NAME_LENGTH);
    const std::uint64_t address = read_at<std::uint64_t>(r + rec::NAME_BUFFER);
    if (bytes != 0 && bytes % 2 == 0 && address % 2 == 0 && address >= base &&
        address <= base + size && address + bytes <= base + size) {
      s.name = reinterpret_cast<const void*>(address);
      s.length = bytes / 2;
    }
    seen.push_back(s);
    const std::uint32_t next = read_at<std::uint32_t>(r + rec::NEXT_OFFSET);
    if (next < rec::MIN_SIZE || at + next > size) break;
    at += next;
  }
  return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::size_t stop_after = in.ConsumeIntegralInRange<std::size_t>(1, 64);
  // Name pointers in the input are offsets from the buffer's start (give or
  // take a little, so that some point just outside it), or taken as they are.
  const bool relative = in.ConsumeBool();
  std::vector<unsigned char> bytes = in.ConsumeRemainingBytes<unsigned char>();
  // Aligned as the system's buffer is.
  std::vector<std::uint64_t> storage(bytes.size() / 8 + 1);
  auto* buffer = reinterpret_cast<unsigned char*>(storage.data());
  if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
  const std::size_t n = bytes.size();
  if (relative) {
    for (std::size_t at = 0; at + rec::MIN_SIZE <= n;) {
      const std::uint64_t offset = read_at<std::uint64_t>(buffer + at + rec::NAME_BUFFER);
      const std::uint64_t address =
          reinterpret_cast<std::uintptr_t>(buffer) + offset % (n + 64) - 32;
      std::memcpy(buffer + at + rec::NAME_BUFFER, &address, sizeof address);
      const std::uint32_t next = read_at<std::uint32_t>(buffer + at + rec::NEXT_OFFSET);
      if (next < rec::MIN_SIZE || at + next > n) break;
      at += next;
    }
  }

  std::vector<Seen> walked;
  qw::walk_process_records(buffer, n, [&](const qw::ProcessEntry& e) {
    if (!e.image.empty()) {
      const auto* first = reinterpret_cast<const unsigned char*>(e.image.data());
      QW_FUZZ_CHECK(first >= buffer && first + e.image.size() * 2 <= buffer + n);
    }
    walked.push_back(Seen{e.pid, e.session, e.created,
                          e.image.empty() ? nullptr : static_cast<const void*>(e.image.data()),
                          e.image.size()});
    return walked.size() < stop_after;
  });
  QW_FUZZ_CHECK(walked == reference_walk(buffer, n, stop_after));
  QW_FUZZ_CHECK(walked.size() <= n / rec::MIN_SIZE);
  return 0;
}
