// A stand-in for DNSAPI.dll, placed beside a program and loaded with
// WINEDLLOVERRIDES=dnsapi=n,b: DnsGetCacheDataTable lists the names of
// C:\lab\dns-cache.txt (one per line, UTF-8) and fails when that file is
// missing, like Wine's own. Each call is counted in C:\lab\logs\dnsapi.log.
// The other exports are those that Wine's own DLLs import; they fail.
#include <windows.h>

#include <string>
#include <vector>

#include "fake_support.hpp"

namespace {

// The resolver cache entry as DnsGetCacheDataTable hands it out.
struct CacheEntry {
  CacheEntry* next;
  wchar_t* name;
  unsigned short type;
  unsigned short data_length;
  unsigned long flags;
};

constexpr LONG NAME_NOT_FOUND = 9003;       // DNS_ERROR_RCODE_NAME_ERROR
constexpr LONG NO_DNS_SERVERS = 9852;       // DNS_ERROR_NO_DNS_SERVERS
const wchar_t* const LAB = L"C:\\lab\\";

void count_call() {
  qw::lab::append_line(std::wstring(LAB) + L"logs\\dnsapi.log", "DnsGetCacheDataTable");
}

bool read_names(std::vector<std::wstring>& names) {
  auto data = qw::lab::read_file(std::wstring(LAB) + L"dns-cache.txt");
  if (!data) return false;
  // An empty line is an entry without a name.
  for (const auto& line : qw::lab::split_lines(*data)) names.push_back(qw::lab::to_wide(line));
  return true;
}

void* allocate(size_t bytes) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes); }

}  // namespace

extern "C" {

BOOL WINAPI DnsGetCacheDataTable(CacheEntry** table) {
  count_call();
  std::vector<std::wstring> names;
  if (!table || !read_names(names)) return FALSE;
  CacheEntry* head = nullptr;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    auto* entry = static_cast<CacheEntry*>(allocate(sizeof(CacheEntry)));
    if (!entry) break;
    entry->next = head;
    entry->type = 1;
    if (!it->empty()) {
      entry->name = static_cast<wchar_t*>(allocate((it->size() + 1) * sizeof(wchar_t)));
      if (entry->name) lstrcpyW(entry->name, it->c_str());
    }
    head = entry;
  }
  *table = head;
  return TRUE;
}

// Every free type releases one block of the process heap, where the list lives.
void WINAPI DnsFree(void* data, int) {
  if (data) HeapFree(GetProcessHeap(), 0, data);
}

void WINAPI DnsRecordListFree(void* list, int type) { DnsFree(list, type); }

LONG WINAPI DnsQuery_W(const wchar_t*, WORD, DWORD, void*, void** results, void*) {
  if (results) *results = nullptr;
  return NAME_NOT_FOUND;
}

LONG WINAPI DnsQuery_A(const char*, WORD, DWORD, void*, void** results, void*) {
  if (results) *results = nullptr;
  return NAME_NOT_FOUND;
}

LONG WINAPI DnsQueryConfig(int, DWORD, const wchar_t*, void*, void*, DWORD*) {
  return NO_DNS_SERVERS;
}

}  // extern "C"
