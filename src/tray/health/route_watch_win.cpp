#include "tray/health/route_watch_win.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "core/domain/exit_ip_cache_win.hpp"
#include "core/support/handles_win.hpp"
#include "core/support/mutex.hpp"
#include "core/support/worker_loop.hpp"
#include "tray/base/fatal_hook_win.hpp"
#include "tray/base/tray_log_win.hpp"
#include "tray/health/route_watch.hpp"

namespace qw {
namespace {

// A registration of NotifyRouteChange2 and its kin, cancelled by
// CancelMibChangeNotify2 (which waits for a callback under way).
struct MibNotificationTraits {
  using Handle = HANDLE;
  static Handle invalid() noexcept { return nullptr; }
  static void close(Handle h) noexcept { ::CancelMibChangeNotify2(h); }
};
using ScopedMibNotification = Scoped<MibNotificationTraits>;

// What the system's callbacks hand the watcher. They run on threads of the
// system's own, at any time: they only record and set the wake.
struct NotificationSink {
  HANDLE wake = nullptr;
  Mutex lock;
  std::vector<std::uint32_t> address_changes;  // under lock
};

// More distinct interfaces than this between two looks are not told apart:
// the route out is read anyway.
constexpr std::size_t MAX_ADDRESS_CHANGES = 64;

void wake(void* context) { ::SetEvent(static_cast<NotificationSink*>(context)->wake); }

VOID NETIOAPI_API_ on_route_change(PVOID context, PMIB_IPFORWARD_ROW2, MIB_NOTIFICATION_TYPE) {
  wake(context);
}

VOID NETIOAPI_API_ on_interface_change(PVOID context, PMIB_IPINTERFACE_ROW,
                                       MIB_NOTIFICATION_TYPE) {
  wake(context);
}

// An address that comes or goes tells of another network even when the
// interface stays the same; a mere change of its lifetimes does not.
VOID NETIOAPI_API_ on_address_change(PVOID context, PMIB_UNICASTIPADDRESS_ROW row,
                                     MIB_NOTIFICATION_TYPE type) {
  auto* sink = static_cast<NotificationSink*>(context);
  if (row != nullptr && (type == MibAddInstance || type == MibDeleteInstance)) {
    std::lock_guard<Mutex> hold(sink->lock);
    auto& changes = sink->address_changes;
    const std::uint32_t index = row->InterfaceIndex;
    if (changes.size() < MAX_ADDRESS_CHANGES &&
        std::find(changes.begin(), changes.end(), index) == changes.end()) {
      changes.push_back(index);
    }
  }
  wake(context);
}

struct Registrations {
  ScopedMibNotification route;
  ScopedMibNotification ip_interface;
  ScopedMibNotification address;
};

// Each may fail (the poll stays the floor); none calls back at once.
Registrations register_notifications(NotificationSink& sink) {
  Registrations out;
  HANDLE handle = nullptr;
  if (::NotifyRouteChange2(AF_UNSPEC, on_route_change, &sink, FALSE, &handle) == NO_ERROR) {
    out.route.reset(handle);
  }
  handle = nullptr;
  if (::NotifyIpInterfaceChange(AF_UNSPEC, on_interface_change, &sink, FALSE, &handle) ==
      NO_ERROR) {
    out.ip_interface.reset(handle);
  }
  handle = nullptr;
  if (::NotifyUnicastIpAddressChange(AF_UNSPEC, on_address_change, &sink, FALSE, &handle) ==
      NO_ERROR) {
    out.address.reset(handle);
  }
  return out;
}

std::vector<std::uint32_t> take_address_changes(NotificationSink& sink) {
  std::lock_guard<Mutex> hold(sink.lock);
  return std::exchange(sink.address_changes, {});
}

// A routing-table lookup: no packet is sent.
std::uint32_t read_route(std::size_t destination) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = ::htonl(ROUTE_DESTINATIONS[destination]);
  DWORD index = 0;
  const DWORD status = ::GetBestInterfaceEx(reinterpret_cast<sockaddr*>(&to), &index);
  return status == NO_ERROR ? index : 0;
}

}  // namespace

void route_watcher_main(Tray tray) {
  // Auto-reset, never closed, like the checker's wake: the window thread
  // and the system's callbacks may set it at any time. The sink lives for
  // the process, as the callbacks may run until the registrations end.
  const HANDLE wake_event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  auto& sink = *new NotificationSink;
  sink.wake = wake_event;
  tray.shell.route_wake.store(wake_event);
  const Registrations registrations =
      wake_event != nullptr ? register_notifications(sink) : Registrations{};
  TrayShellObjects& shell = tray.shell;
  const RouteSeams seams{
      read_route,
      [&sink] { return take_address_changes(sink); },
      [] { mark_tunnel_change_in_cache(); },
      [&shell] { wake_checker(shell); },
      [](const std::string& line) { tray_log(line); },
  };
  RouteThreadState own;
  bool woken = false;
  run_worker_loop(
      "route watcher cycle", [&] { run_route_cycle(tray.state, own, seams, woken); },
      [&](bool) {
        if (wake_event != nullptr) {
          woken = ::WaitForSingleObject(wake_event, ROUTE_POLL_MS) == WAIT_OBJECT_0;
        } else {
          ::Sleep(ROUTE_POLL_MS);
        }
      },
      log_panic);
}

}  // namespace qw
