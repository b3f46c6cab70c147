// The DNS watch: new names of the matched apps' services in the resolver
// cache switch the proxy on while the user has it off.
#pragma once

#include "tray/base/tray_state_win.hpp"
#include "tray/guard/dns_watch.hpp"

namespace qw {

// On the guard thread, the last step of a pass while the intent is "off"
// and dns_watch is on (the pass knows both). Asks the resolver only while
// no auto-enable was started in this off period.
void scan_dns_cache(const Tray& tray, DnsSeenNames& seen);

}  // namespace qw
