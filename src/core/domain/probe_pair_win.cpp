#include "core/domain/probe_pair_win.hpp"

#include <windows.h>

#include <memory>

#include "core/domain/probe_win.hpp"
#include "core/support/detached_thread_win.hpp"
#include "core/support/handles_win.hpp"

namespace qw {

ExitPair probe_exit_pair(bool want_ipv6) {
  ExitPair pair;
  if (!want_ipv6) {
    pair.ipv4 = probe_exit_ip();
    return pair;
  }
  // Shared with the thread, which may in theory outlive a waiter that gave up.
  struct Side {
    std::optional<std::string> ip;
    ScopedHandle done{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  };
  const auto side = std::make_shared<Side>();
  const bool started = side->done && start_detached_thread([side] {
    side->ip = probe_exit_ipv6();
    ::SetEvent(side->done.get());
  });
  pair.ipv4 = probe_exit_ip();
  if (!started) {
    pair.ipv6 = probe_exit_ipv6();
    return pair;
  }
  // The probe's own deadlines bound this wait.
  ::WaitForSingleObject(side->done.get(), INFINITE);
  pair.ipv6 = side->ip;
  return pair;
}

}  // namespace qw
