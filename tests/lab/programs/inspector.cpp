// What a user would see, as one parseable line per call:
//   inspector window <class>
//     "window class=<c> found=1 x=<l> y=<t> w=<w> h=<h> visible=0|1 topmost=0|1
//      title=<text to end of line>" (exit 0) or "window class=<c> found=0" (exit 1)
//   inspector broadcast <registered message name>   e.g. TaskbarCreated
//   inspector post <class> <message number> <wparam> <lparam>
//   inspector dns-cache      the resolver cache names, one per line, then
//                            "end"; "failed" when DnsGetCacheDataTable fails
//   inspector press <title> <button id> [timeout ms]
//     waits (default 10000 ms) for a visible top-level window of exactly that
//     title and clicks its button of that id (a WM_COMMAND with the id when it
//     has no such button): "press title=<t> found=1 pressed=1" (exit 0), or
//     "press title=<t> found=0" (exit 1)
//   inspector close <title> [timeout ms]
//     the same wait, then WM_CLOSE: "close title=<t> found=0|1"
//   inspector titled <title>
//     "titled title=<t> count=<top-level windows of that title> visible=<of them shown>"
// Numbers are decimal or 0x hexadecimal.
#include <cwchar>
#include <string>
#include <vector>

#include "fake_support.hpp"

namespace {

using qw::lab::print_out;
using qw::lab::to_utf8;

unsigned long long number(const std::wstring& text) { return std::wcstoull(text.c_str(), nullptr, 0); }

int report_window(const std::wstring& cls) {
  std::string head = "window class=" + to_utf8(cls);
  HWND hwnd = FindWindowW(cls.c_str(), nullptr);
  if (!hwnd) {
    print_out(head + " found=0\n");
    return 1;
  }
  RECT r{};
  GetWindowRect(hwnd, &r);
  LONG_PTR ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  wchar_t title[512] = L"";
  GetWindowTextW(hwnd, title, 512);
  print_out(head + " found=1 x=" + std::to_string(r.left) + " y=" + std::to_string(r.top) +
            " w=" + std::to_string(r.right - r.left) + " h=" + std::to_string(r.bottom - r.top) +
            " visible=" + (IsWindowVisible(hwnd) ? "1" : "0") +
            " topmost=" + ((ex & WS_EX_TOPMOST) ? "1" : "0") + " title=" + to_utf8(title) + "\n");
  return 0;
}

int broadcast(const std::wstring& name) {
  UINT msg = RegisterWindowMessageW(name.c_str());
  if (msg == 0) return 1;
  DWORD_PTR result = 0;
  SendMessageTimeoutW(HWND_BROADCAST, msg, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
  print_out("broadcast " + to_utf8(name) + " message=" + std::to_string(msg) + "\n");
  return 0;
}

int post(const std::vector<std::wstring>& a) {
  HWND hwnd = FindWindowW(a[2].c_str(), nullptr);
  if (!hwnd) {
    print_out("post class=" + to_utf8(a[2]) + " found=0\n");
    return 1;
  }
  BOOL ok = PostMessageW(hwnd, static_cast<UINT>(number(a[3])), static_cast<WPARAM>(number(a[4])),
                         static_cast<LPARAM>(number(a[5])));
  print_out("post class=" + to_utf8(a[2]) + " found=1 posted=" + (ok ? "1" : "0") + "\n");
  return ok ? 0 : 1;
}

struct TitleCount {
  const std::wstring* title;
  int count = 0;
  int visible = 0;
  HWND first_visible = nullptr;
};

BOOL CALLBACK count_titled(HWND hwnd, LPARAM param) {
  auto* c = reinterpret_cast<TitleCount*>(param);
  wchar_t text[512] = L"";
  GetWindowTextW(hwnd, text, 512);
  if (*c->title == text) {
    ++c->count;
    if (IsWindowVisible(hwnd)) {
      ++c->visible;
      if (!c->first_visible) c->first_visible = hwnd;
    }
  }
  return TRUE;
}

TitleCount titled(const std::wstring& title) {
  TitleCount c{&title};
  EnumWindows(count_titled, reinterpret_cast<LPARAM>(&c));
  return c;
}

int report_titled(const std::wstring& title) {
  TitleCount c = titled(title);
  print_out("titled title=" + to_utf8(title) + " count=" + std::to_string(c.count) +
            " visible=" + std::to_string(c.visible) + "\n");
  return 0;
}

HWND wait_for_titled(const std::wstring& title, DWORD timeout_ms) {
  DWORD start = GetTickCount();
  while (true) {
    if (HWND hwnd = titled(title).first_visible) return hwnd;
    if (GetTickCount() - start >= timeout_ms) return nullptr;
    Sleep(50);
  }
}

// The window a[2] names, waited for up to a[timeout_at] ms (10000 by
// default); reports "<verb> title=<t> found=0" when there is none.
HWND find_titled(const std::vector<std::wstring>& a, const std::string& head, size_t timeout_at) {
  DWORD timeout_ms = a.size() > timeout_at ? static_cast<DWORD>(number(a[timeout_at])) : 10000;
  HWND hwnd = wait_for_titled(a[2], timeout_ms);
  if (!hwnd) print_out(head + " found=0\n");
  return hwnd;
}

int press(const std::vector<std::wstring>& a) {
  std::string head = "press title=" + to_utf8(a[2]);
  HWND hwnd = find_titled(a, head, 4);
  if (!hwnd) return 1;
  int id = static_cast<int>(number(a[3]));
  BOOL ok = TRUE;
  if (HWND button = GetDlgItem(hwnd, id)) {
    SendMessageW(button, BM_CLICK, 0, 0);
  } else {
    ok = PostMessageW(hwnd, WM_COMMAND, static_cast<WPARAM>(id), 0);
  }
  print_out(head + " found=1 pressed=" + (ok ? "1" : "0") + "\n");
  return ok ? 0 : 1;
}

int close_titled(const std::vector<std::wstring>& a) {
  std::string head = "close title=" + to_utf8(a[2]);
  HWND hwnd = find_titled(a, head, 3);
  if (!hwnd) return 1;
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  print_out(head + " found=1\n");
  return 0;
}

struct DnsCacheEntry {
  DnsCacheEntry* next;
  wchar_t* name;
  unsigned short type;
  unsigned short data_length;
  unsigned long flags;
};

int dns_cache() {
  HMODULE dns = LoadLibraryW(L"dnsapi.dll");
  using GetTable = BOOL(WINAPI*)(DnsCacheEntry**);
  using Free = void(WINAPI*)(void*, int);
  auto get_table = dns ? reinterpret_cast<GetTable>(reinterpret_cast<void*>(
                             GetProcAddress(dns, "DnsGetCacheDataTable")))
                       : nullptr;
  auto free_block = dns ? reinterpret_cast<Free>(reinterpret_cast<void*>(GetProcAddress(dns, "DnsFree")))
                        : nullptr;
  DnsCacheEntry* head = nullptr;
  if (!get_table || !free_block || !get_table(&head)) {
    print_out("failed\n");
    return 1;
  }
  std::string out;
  for (DnsCacheEntry* e = head; e != nullptr;) {
    out += (e->name ? to_utf8(e->name) : "<no name>") + "\n";
    DnsCacheEntry* next = e->next;
    free_block(e->name, 0);  // DnsFreeFlat
    free_block(e, 0);
    e = next;
  }
  print_out(out + "end\n");
  return 0;
}

}  // namespace

int wmain() {
  auto a = qw::lab::arguments();
  if (a.size() == 3 && a[1] == L"window") return report_window(a[2]);
  if (a.size() == 3 && a[1] == L"broadcast") return broadcast(a[2]);
  if (a.size() == 6 && a[1] == L"post") return post(a);
  if (a.size() == 2 && a[1] == L"dns-cache") return dns_cache();
  if ((a.size() == 4 || a.size() == 5) && a[1] == L"press") return press(a);
  if ((a.size() == 3 || a.size() == 4) && a[1] == L"close") return close_titled(a);
  if (a.size() == 3 && a[1] == L"titled") return report_titled(a[2]);
  qw::lab::print_err("usage: inspector window <class> | broadcast <name> | "
                     "post <class> <msg> <wparam> <lparam> | dns-cache | "
                     "press <title> <id> [ms] | close <title> [ms] | titled <title>\n");
  return 2;
}
