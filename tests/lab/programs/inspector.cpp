// What a user would see, as one parseable line per call:
//   inspector window <class>
//     "window class=<c> found=1 x=<l> y=<t> w=<w> h=<h> visible=0|1 topmost=0|1
//      title=<text to end of line>" (exit 0) or "window class=<c> found=0" (exit 1)
//   inspector broadcast <registered message name>   e.g. TaskbarCreated
//   inspector post <class> <message number> <wparam> <lparam>
//   inspector icon-delete <class> <id>   removes the notification icon <id>
//                            of the window of <class>, as a restarted shell
//                            that forgot it would
//   inspector desktop        "desktop=1" (exit 0) once the desktop window
//                            exists, which has Wine start explorer.exe
//                            /desktop; "desktop=0" (exit 1) when it failed
//   inspector dns-cache      the resolver cache names, one per line, then
//                            "end"; "failed" when DnsGetCacheDataTable fails
// Numbers are decimal or 0x hexadecimal. "inspector --on <file> <command>"
// first writes <file>.armed and waits until <file> exists (lab.armed).
#include <cwchar>
#include <string>
#include <vector>

#include "fake_support.hpp"

#include <shellapi.h>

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
  if (msg == 0) {
    print_out("broadcast " + to_utf8(name) + " registered=0\n");
    return 1;
  }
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

int icon_delete(const std::wstring& cls, const std::wstring& id) {
  HWND hwnd = FindWindowW(cls.c_str(), nullptr);
  if (!hwnd) {
    print_out("icon-delete class=" + to_utf8(cls) + " found=0\n");
    return 1;
  }
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = hwnd;
  data.uID = static_cast<UINT>(number(id));
  const BOOL ok = Shell_NotifyIconW(NIM_DELETE, &data);
  print_out("icon-delete class=" + to_utf8(cls) + " found=1 deleted=" + (ok ? "1" : "0") + "\n");
  return ok ? 0 : 1;
}

int desktop() {
  const bool ready = GetDesktopWindow() != nullptr;
  print_out(std::string("desktop=") + (ready ? "1" : "0") + "\n");
  return ready ? 0 : 1;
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
    free_block(e->name, 1);  // DnsFreeFlat
    free_block(e, 1);
    e = next;
  }
  print_out(out + "end\n");
  return 0;
}

}  // namespace

int wmain() {
  auto a = qw::lab::arguments();
  if (a.size() >= 3 && a[1] == L"--on") {
    qw::lab::wait_for_trigger(a[2]);
    a.erase(a.begin() + 1, a.begin() + 3);
  }
  if (a.size() == 3 && a[1] == L"window") return report_window(a[2]);
  if (a.size() == 3 && a[1] == L"broadcast") return broadcast(a[2]);
  if (a.size() == 6 && a[1] == L"post") return post(a);
  if (a.size() == 4 && a[1] == L"icon-delete") return icon_delete(a[2], a[3]);
  if (a.size() == 2 && a[1] == L"dns-cache") return dns_cache();
  if (a.size() == 2 && a[1] == L"desktop") return desktop();
  qw::lab::print_err("usage: inspector [--on <file>] window <class> | broadcast <name> | "
                     "post <class> <msg> <wparam> <lparam> | icon-delete <class> <id> | "
                     "desktop | dns-cache\n");
  return 2;
}
