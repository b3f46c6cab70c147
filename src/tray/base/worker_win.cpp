/*
 * Starts detached workers, with one catch inside the thread and one around starting it.
 */
#include "tray/base/worker_win.hpp"

#include <string>

#include "core/support/detached_thread_win.hpp"
#include "tray/base/fatal_hook_win.hpp"

namespace qw {

bool start_worker(const char* name, std::function<void()> body) {
  try {
    // The name is captured as a pointer, so its text must outlive the worker.
    if (start_detached_thread([name, body = std::move(body)] {
          try {
            body();
          } catch (...) {
            log_current_exception_as_panic(name);
          }
        })) {
      return true;
    }
    log_panic(std::string(name) + ": the thread could not start");
  } catch (...) {
    log_current_exception_as_panic(name);
  }
  return false;
}

}  // namespace qw
