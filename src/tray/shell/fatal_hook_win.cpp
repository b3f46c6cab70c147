#include <windows.h>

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

LONG WINAPI on_unhandled_fault(EXCEPTION_POINTERS* info) {
  char text[128];
  const EXCEPTION_RECORD* record = info ? info->ExceptionRecord : nullptr;
  std::snprintf(text, sizeof text, "unhandled exception 0x%08lX at %p in thread %lu",
                record ? static_cast<unsigned long>(record->ExceptionCode) : 0UL,
                record ? record->ExceptionAddress : nullptr,
                static_cast<unsigned long>(::GetCurrentThreadId()));
  tray_log(panic_message(text));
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

bool start_worker(const char* name, std::function<void()> body) {
  try {
    std::thread([name, body = std::move(body)] {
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
