// Undocumented entry points, resolved once at run time into typed pointers:
// ntdll's process calls (ntdll is in every process) and the resolver
// cache of DNSAPI.dll, loaded from the system folder only. A pointer is null
// when its entry point is missing.
#pragma once

#include <windows.h>

namespace qw {

using NtStatus = LONG;
inline constexpr NtStatus NT_SUCCESS_STATUS = 0;
inline constexpr ULONG PROCESS_BASIC_INFORMATION_CLASS = 0;

// PROCESS_BASIC_INFORMATION of a 64-bit process (48 bytes).
struct ProcessBasicInformation {
  LONG exit_status;
  void* peb;
  ULONG_PTR affinity_mask;
  LONG base_priority;
  ULONG_PTR unique_process_id;
  ULONG_PTR parent_process_id;
};
static_assert(sizeof(ProcessBasicInformation) == 48);

struct NativeProcessCalls {
  NtStatus(NTAPI* query_information)(HANDLE, ULONG, PVOID, ULONG, PULONG) = nullptr;
  NtStatus(NTAPI* suspend)(HANDLE) = nullptr;
  NtStatus(NTAPI* resume)(HANDLE) = nullptr;
};
const NativeProcessCalls& native_process_calls();

// One entry of the resolver cache list that DnsGetCacheDataTable hands out.
struct DnsCacheEntry {
  DnsCacheEntry* next;
  PWSTR name;
  WORD type;
  WORD data_length;
  ULONG flags;
};

// DnsFree's DnsFreeFlat: one block of the library's own allocation.
inline constexpr int DNS_FREE_FLAT = 0;

struct ResolverCalls {
  BOOL(WINAPI* get_cache_data_table)(DnsCacheEntry** first) = nullptr;
  void(WINAPI* free)(PVOID data, int free_type) = nullptr;
};
const ResolverCalls& resolver_calls();

}  // namespace qw
