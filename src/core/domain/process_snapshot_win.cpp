/*
 * Fetches the system's process list through ntdll into a reused buffer, decodes the records and
 * keeps the entries that own_session_entries picks. The old entries are dropped first, so every
 * failure leaves the list empty. The buffer is a member because the entries' names point into it.
 */
#include "core/domain/process_snapshot_win.hpp"

#include <windows.h>

#include "core/domain/process_snapshot.hpp"
#include "core/support/process_records.hpp"

namespace qw {
namespace {

using NtStatus = LONG;
using QuerySystemInformation = NtStatus(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
constexpr ULONG SYSTEM_PROCESS_INFORMATION_CLASS = 5;
constexpr NtStatus INFO_LENGTH_MISMATCH = static_cast<NtStatus>(0xC0000004);
// Processes start between the size query and the read: room for some more.
constexpr std::size_t GROWTH_SLACK_BYTES = 16 * 1024;
constexpr int READ_ATTEMPTS = 4;

QuerySystemInformation query_function() {
  // Resolved once at run time: ntdll is in every process.
  static const auto query = reinterpret_cast<QuerySystemInformation>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  return query;
}

}  // namespace

bool ProcessSnapshot::refresh() {
  entries_.clear();
  const QuerySystemInformation query = query_function();
  if (query == nullptr) return false;
  // 65536 / 8 = 8192 units at first; later refreshes start from the size reached before.
  if (buffer_.empty()) buffer_.resize(64 * 1024 / sizeof(std::uint64_t));
  ULONG needed = 0;
  NtStatus status = INFO_LENGTH_MISMATCH;
  for (int attempt = 0; attempt < READ_ATTEMPTS && status == INFO_LENGTH_MISMATCH; ++attempt) {
    const auto bytes = static_cast<ULONG>(buffer_.size() * sizeof(std::uint64_t));
    status = query(SYSTEM_PROCESS_INFORMATION_CLASS, buffer_.data(), bytes, &needed);
    if (status == INFO_LENGTH_MISMATCH) {
      // With 65536 bytes offered and 100000 needed, want is 116384 and the buffer gets 116384 / 8
      // + 1 = 14549 units; the 1 makes up for the division rounding down. Doubling covers a needed
      // that is no larger than what was offered.
      const std::size_t want = (needed > bytes ? needed : bytes * 2) + GROWTH_SLACK_BYTES;
      buffer_.resize(want / sizeof(std::uint64_t) + 1);
    }
  }
  if (status != 0) return false;
  const auto* data = reinterpret_cast<const unsigned char*>(buffer_.data());
  // Bounds the walk to the bytes reported as written; a count of zero or beyond the buffer gives
  // way to the buffer's own size.
  const std::size_t size = needed != 0 && needed <= buffer_.size() * sizeof(std::uint64_t)
                               ? needed
                               : buffer_.size() * sizeof(std::uint64_t);
  std::vector<ProcessEntry> all;
  walk_process_records(data, size, [&](const ProcessEntry& entry) {
    all.push_back(entry);
    return true;
  });
  auto own = own_session_entries(all, static_cast<std::uint32_t>(::GetCurrentProcessId()));
  if (!own) return false;
  entries_ = std::move(*own);
  return true;
}

}  // namespace qw
