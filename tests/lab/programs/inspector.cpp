// What a user would see, as one parseable line per call:
//   inspector window <class>
//     "window class=<c> found=1 x=<l> y=<t> w=<w> h=<h> visible=0|1 topmost=0|1
//      title=<text to end of line>" (exit 0) or "window class=<c> found=0" (exit 1)
//   inspector broadcast <registered message name>   e.g. TaskbarCreated
//   inspector post <class> <message number> <wparam> <lparam>
//   inspector dns-cache      the resolver cache names, one per line, then
//                            "end"; "failed" when DnsGetCacheDataTable fails
//   inspector menu           the visible pop-up menus and their items, as
//                            window-probe.dll reports them ("menu ..." and
//                            "item ..." lines, then "end"); "menu found=0"
//                            (exit 1) when no menu shows
//   inspector tray-tips      the tooltip texts of the notification area
//                            ("tip text=..." lines, then "end"); exit 1 when
//                            there is no notification area window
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
#include <optional>
#include <string>
#include <vector>

#include "core/win/handles.hpp"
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

DWORD timeout_arg(const std::vector<std::wstring>& a, size_t at) {
  return a.size() > at ? static_cast<DWORD>(number(a[at])) : 10000;
}

int press(const std::vector<std::wstring>& a) {
  std::string head = "press title=" + to_utf8(a[2]);
  HWND hwnd = wait_for_titled(a[2], timeout_arg(a, 4));
  if (!hwnd) {
    print_out(head + " found=0\n");
    return 1;
  }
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
  HWND hwnd = wait_for_titled(a[2], timeout_arg(a, 3));
  if (!hwnd) {
    print_out(head + " found=0\n");
    return 1;
  }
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

// Menus and tooltip texts can only be read inside their own process under
// Wine: window-probe.dll, loaded there once, writes a report whenever its
// event is set.
bool load_probe(DWORD pid) {
  const std::wstring dll = qw::lab::lab_folder() + L"window-probe.dll";
  qw::win::ScopedHandle process(OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION |
                                                PROCESS_VM_OPERATION | PROCESS_VM_WRITE |
                                                PROCESS_VM_READ,
                                            FALSE, pid));
  if (!process) return false;
  const SIZE_T bytes = (dll.size() + 1) * sizeof(wchar_t);
  void* remote =
      VirtualAllocEx(process.get(), nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!remote) return false;
  bool loaded = false;
  // kernel32 sits at the same address in every process.
  auto load_library = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW")));
  if (WriteProcessMemory(process.get(), remote, dll.c_str(), bytes, nullptr)) {
    qw::win::ScopedHandle thread(
        CreateRemoteThread(process.get(), nullptr, 0, load_library, remote, 0, nullptr));
    loaded = thread && WaitForSingleObject(thread.get(), 15000) == WAIT_OBJECT_0;
  }
  VirtualFreeEx(process.get(), remote, 0, MEM_RELEASE);
  return loaded;
}

std::optional<std::string> probe_report(DWORD pid) {
  const std::wstring id = std::to_wstring(pid);
  const std::wstring report = qw::lab::lab_folder() + L"window-probe-" + id + L".txt";
  DeleteFileW(report.c_str());
  const std::wstring event_name = L"QuillonLabWindowProbe-" + id;
  qw::win::ScopedHandle event(OpenEventW(EVENT_MODIFY_STATE, FALSE, event_name.c_str()));
  if (event) {
    SetEvent(event.get());
  } else if (!load_probe(pid)) {
    return std::nullopt;
  }
  for (int i = 0; i < 150; ++i) {
    if (auto text = qw::lab::read_file(report)) return text;
    Sleep(100);
  }
  return std::nullopt;
}

HWND visible_menu_window() {
  HWND found = nullptr;
  EnumWindows(
      [](HWND window, LPARAM into) -> BOOL {
        wchar_t cls[64] = L"";
        GetClassNameW(window, cls, 64);
        if (std::wstring(cls) != L"#32768" || !IsWindowVisible(window)) return TRUE;
        *reinterpret_cast<HWND*>(into) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// The report's lines that start with one of the prefixes, then "end".
int print_report_of(HWND window, std::initializer_list<const char*> prefixes) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  const std::optional<std::string> report = probe_report(pid);
  if (!report) {
    qw::lab::print_err("window-probe.dll did not report from pid " + std::to_string(pid) + "\n");
    return 1;
  }
  std::string out;
  for (const std::string& line : qw::lab::split_lines(*report)) {
    for (const char* prefix : prefixes) {
      if (line.rfind(prefix, 0) == 0) out += line + "\n";
    }
  }
  print_out(out + "end\n");
  return 0;
}

int report_menus() {
  HWND window = visible_menu_window();
  if (!window) {
    print_out("menu found=0\n");
    return 1;
  }
  return print_report_of(window, {"menu ", "item "});
}

int report_tray_tips() {
  HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
  if (!tray) {
    print_out("tray found=0\n");
    return 1;
  }
  return print_report_of(tray, {"tip "});
}

}  // namespace

int wmain() {
  auto a = qw::lab::arguments();
  if (a.size() == 3 && a[1] == L"window") return report_window(a[2]);
  if (a.size() == 3 && a[1] == L"broadcast") return broadcast(a[2]);
  if (a.size() == 6 && a[1] == L"post") return post(a);
  if (a.size() == 2 && a[1] == L"dns-cache") return dns_cache();
  if (a.size() == 2 && a[1] == L"menu") return report_menus();
  if (a.size() == 2 && a[1] == L"tray-tips") return report_tray_tips();
  if ((a.size() == 4 || a.size() == 5) && a[1] == L"press") return press(a);
  if ((a.size() == 3 || a.size() == 4) && a[1] == L"close") return close_titled(a);
  if (a.size() == 3 && a[1] == L"titled") return report_titled(a[2]);
  qw::lab::print_err("usage: inspector window <class> | broadcast <name> | "
                     "post <class> <msg> <wparam> <lparam> | dns-cache | menu | tray-tips | "
                     "press <title> <id> [ms] | close <title> [ms] | titled <title>\n");
  return 2;
}
