/*
 * Gets a PANIC line into the tray log for failures that nothing else caught. Two paths end the
 * process: the terminate handler for C++ failures and the exception filter for faults such as a
 * bad memory access. Worker bodies run inside their own catch block, so an exception that leaves
 * one is logged with the worker's name and does not reach the terminate handler.
 */
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>

#include "tray/shell/tray_log.hpp"
#include "tray/shell/fatal_hook_win.hpp"
#include "tray/shell/tray_log_win.hpp"

namespace qw {
namespace {

// Rethrowing is how the type behind an exception_ptr is reached. The pointer is null when
// std::terminate was called with no exception being handled, for example by destroying a joinable
// thread.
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
  // Keeps the noreturn promise, since the compiler cannot tell that TerminateProcess does not come
  // back here.
  std::abort();
}

[[noreturn]] void on_terminate() {
  tray_log(panic_message("std::terminate in thread " + std::to_string(::GetCurrentThreadId()) +
                         ": " + describe_current_exception()));
  end_process();
}

// "{module}+0x{offset}", or the bare address outside every module: under
// address-space randomisation only the offset means something later.
std::string describe_address(const void* address) {
  char text[MAX_PATH + 64];
  HMODULE module = nullptr;
  wchar_t path[MAX_PATH];
  // A null address skips the lookup and is printed as "0x0 (no module)". The unchanged-refcount
  // flag means that no reference is taken on the module, so there is nothing to free.
  if (address != nullptr &&
      ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCWSTR>(address), &module) &&
      ::GetModuleFileNameW(module, path, MAX_PATH) != 0) {
    const wchar_t* name = path;
    // Leaves name just after the last separator: "C:\app\tray.exe" gives "tray.exe".
    for (const wchar_t* p = path; *p; ++p) {
      if (*p == L'\\' || *p == L'/') name = p + 1;
    }
    // A module handle is the module's load address, so address 0x140001234 in a module loaded at
    // 0x140000000 gives 0x1234.
    const auto offset = reinterpret_cast<std::uintptr_t>(address) -
                        reinterpret_cast<std::uintptr_t>(module);
    std::snprintf(text, sizeof text, "%ls+0x%llx", name, static_cast<unsigned long long>(offset));
  } else {
    std::snprintf(text, sizeof text, "0x%llx (no module)",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
  }
  return text;
}

LONG WINAPI on_unhandled_fault(EXCEPTION_POINTERS* info) {
  char text[64];
  // Without a record the line is still logged, with code 0 and a null address.
  const EXCEPTION_RECORD* record = info ? info->ExceptionRecord : nullptr;
  std::snprintf(text, sizeof text, "unhandled exception 0x%08lX at ",
                record ? static_cast<unsigned long>(record->ExceptionCode) : 0UL);
  tray_log(panic_message(text + describe_address(record ? record->ExceptionAddress : nullptr) +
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
  tray_log(panic_message(std::string(where) + ": " + describe_current_exception()));
}

// The thread keeps the pointer name, not a copy of its text, so name must outlive the worker; a
// string literal does. The thread is detached, so whatever body refers to must outlive it too.
bool start_worker(const char* name, std::function<void()> body) {
  try {
    std::thread([name, body = std::move(body)] {
      // This try runs on the new thread, where an escaping exception would call std::terminate.
      // The outer one runs on the caller's thread and catches a failure to create the thread.
      try {
        body();
      } catch (...) {
        log_current_exception_as_panic(name);
      }
    }).detach();
    return true;
  } catch (...) {
    log_current_exception_as_panic(name);
    return false;
  }
}

}  // namespace qw
