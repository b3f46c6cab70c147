#include "tray/base/fatal_hook_win.hpp"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "core/support/text.hpp"
#include "tray/base/tray_log.hpp"
#include "tray/base/tray_log_win.hpp"

namespace qw {
namespace {

std::string describe_current_exception() {
  const std::exception_ptr current = std::current_exception();
  if (!current) return "no exception";
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

[[noreturn]] void end_process() {
  // No exit handlers: they could block on locks that the failed code holds.
  ::TerminateProcess(::GetCurrentProcess(), 3);
  std::abort();
}

[[noreturn]] void on_terminate() {
  tray_log(panic_message("std::terminate in thread " + std::to_string(::GetCurrentThreadId()) +
                         ": " + describe_current_exception()));
  end_process();
}

// Hexadecimal without leading zeros beyond `digits` places.
std::string hex_text(std::uint64_t value, int digits = 1, bool upper = false) {
  const char* symbols = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), symbols[value & 0xF]);
    value >>= 4;
  } while (value != 0 || static_cast<int>(text.size()) < digits);
  return text;
}

// "{module}+0x{offset}", or the bare address outside every module: under
// address-space randomisation only the offset means something later.
std::string describe_address(const void* address) {
  HMODULE module = nullptr;
  wchar_t path[MAX_PATH];
  if (address != nullptr &&
      ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCWSTR>(address), &module) &&
      ::GetModuleFileNameW(module, path, MAX_PATH) != 0) {
    const wchar_t* name = path;
    for (const wchar_t* p = path; *p; ++p) {
      if (*p == L'\\' || *p == L'/') name = p + 1;
    }
    const auto offset = reinterpret_cast<std::uintptr_t>(address) -
                        reinterpret_cast<std::uintptr_t>(module);
    return wide_to_utf8(std::wstring_view(name)) + "+0x" + hex_text(offset);
  }
  return "0x" + hex_text(reinterpret_cast<std::uintptr_t>(address)) + " (no module)";
}

LONG WINAPI on_unhandled_fault(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info ? info->ExceptionRecord : nullptr;
  const std::uint64_t code = record ? static_cast<unsigned long>(record->ExceptionCode) : 0;
  tray_log(panic_message("unhandled exception 0x" + hex_text(code, 8, true) + " at " +
                         describe_address(record ? record->ExceptionAddress : nullptr) +
                         " in thread " + std::to_string(::GetCurrentThreadId())));
  // Memory and locks are in an unknown state after a fault, so the whole
  // process ends rather than just the faulting thread.
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void install_fatal_hook() {
  std::set_terminate(on_terminate);
  ::SetUnhandledExceptionFilter(on_unhandled_fault);
}

void log_current_exception_as_panic(const char* where) {
  log_panic(std::string(where) + ": " + describe_current_exception());
}

void log_panic(const std::string& description) { tray_log(panic_message(description)); }

}  // namespace qw
