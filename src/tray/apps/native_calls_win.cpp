#include "tray/apps/native_calls_win.hpp"

namespace qw {
namespace {

template <typename Fn>
void resolve(HMODULE module, const char* name, Fn& out) {
  out = module == nullptr ? nullptr
                          : reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

NativeProcessCalls load_native_process_calls() {
  NativeProcessCalls calls;
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  resolve(ntdll, "NtQueryInformationProcess", calls.query_information);
  resolve(ntdll, "NtSuspendProcess", calls.suspend);
  resolve(ntdll, "NtResumeProcess", calls.resume);
  return calls;
}

ResolverCalls load_resolver_calls() {
  ResolverCalls calls;
  // The system folder only: a DNSAPI.dll beside the program or in the
  // current folder is never loaded. Kept loaded for the process's life.
  const HMODULE dnsapi = ::LoadLibraryExW(L"dnsapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  resolve(dnsapi, "DnsGetCacheDataTable", calls.get_cache_data_table);
  resolve(dnsapi, "DnsFree", calls.free);
  return calls;
}

}  // namespace

const NativeProcessCalls& native_process_calls() {
  static const NativeProcessCalls calls = load_native_process_calls();
  return calls;
}

const ResolverCalls& resolver_calls() {
  static const ResolverCalls calls = load_resolver_calls();
  return calls;
}

}  // namespace qw
