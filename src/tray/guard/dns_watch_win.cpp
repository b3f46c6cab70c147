#include "tray/guard/dns_watch_win.hpp"

#include "tray/apps/native_calls_win.hpp"
#include "tray/guard/auto_enable_win.hpp"
#include "tray/guard/guard_constants.hpp"

namespace qw {
namespace {

// The list DnsGetCacheDataTable handed out; every entry and its name go back
// to the resolver library, whatever happens while it is walked.
class CacheList {
 public:
  CacheList(const ResolverCalls& dns, DnsCacheEntry* first) : dns_(dns), first_(first) {}
  CacheList(const CacheList&) = delete;
  CacheList& operator=(const CacheList&) = delete;
  ~CacheList() {
    for (DnsCacheEntry* entry = first_; entry != nullptr;) {
      DnsCacheEntry* next = entry->next;
      if (entry->name != nullptr) dns_.free(entry->name, DNS_FREE_FLAT);
      dns_.free(entry, DNS_FREE_FLAT);
      entry = next;
    }
  }
  DnsCacheEntry* first() const { return first_; }

 private:
  const ResolverCalls& dns_;
  DnsCacheEntry* first_;
};

}  // namespace

void scan_dns_cache(const Tray& tray, DnsSeenNames& seen) {
  if (tray.state.auto_enable_latch.load()) return;
  const ResolverCalls& dns = resolver_calls();
  if (dns.get_cache_data_table == nullptr || dns.free == nullptr) return;
  DnsCacheEntry* first = nullptr;
  if (!dns.get_cache_data_table(&first)) return;
  bool matched = false;
  {
    const CacheList list(dns, first);
    // Every entry is looked at, so all new matching names are remembered.
    for (const DnsCacheEntry* entry = list.first(); entry != nullptr; entry = entry->next) {
      if (entry->name == nullptr) continue;
      const auto* name = reinterpret_cast<const char16_t*>(entry->name);
      if (note_dns_name(bounded_dns_name(name, DNS_NAME_MAX_CHARS), seen)) matched = true;
    }
  }
  if (matched) auto_enable(tray, dns_lookup_reason());
}

}  // namespace qw
