#include "core/support/detached_thread_win.hpp"

#include <windows.h>

#include <exception>
#include <memory>

#include "core/support/handles_win.hpp"

namespace qw {
namespace {

DWORD WINAPI run_body(void* parameter) {
  const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(parameter));
  try {
    (*body)();
  } catch (...) {
    std::terminate();  // never unwind into the system's thread start
  }
  return 0;
}

}  // namespace

bool start_detached_thread(std::function<void()> body) {
  // The runtime's own threads (std::thread) would bring its system-error
  // support along; CreateThread is all a detached worker needs.
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  const ScopedHandle thread(::CreateThread(nullptr, 0, run_body, owned.get(), 0, nullptr));
  if (!thread) return false;
  owned.release();  // the thread owns it now
  return true;
}

}  // namespace qw
