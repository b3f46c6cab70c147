// What a user would see, as one parseable line per call:
//   inspector window <class>
//     "window class=<c> found=1 x=<l> y=<t> w=<w> h=<h> visible=0|1 topmost=0|1
//      title=<text to end of line>" (exit 0) or "window class=<c> found=0" (exit 1)
//   inspector broadcast <registered message name>   e.g. TaskbarCreated
//   inspector post <class> <message number> <wparam> <lparam>
//   inspector setting-change <area>
//                            WM_SETTINGCHANGE with that area's name to every
//                            top-level window, as the system sends it after
//                            a change: "setting-change area=<a> sent=0|1"
//   inspector icon-delete <class> <id>   removes the notification icon <id>
//                            of the window of <class>, as a restarted shell
//                            that forgot it would
//   inspector desktop        "desktop=1" (exit 0) once the desktop window
//                            exists, which has Wine start explorer.exe
//                            /desktop; "desktop=0" (exit 1) when it failed
//   inspector dns-cache      the resolver cache names, one per line, then
//                            "end"; "failed" when DnsGetCacheDataTable fails
//   inspector windows        every visible top-level window, one per line:
//                            "window class=<c> title=<text>", then "end"
//   inspector dialog <title> the visible top-level window of exactly that
//                            title: "dialog title=<t> found=1 class=<c>", one
//                            "control id=<n> class=<c> text=<text>" per child
//                            window, then "end" (exit 0); or "… found=0"
//                            (exit 1). Texts escape \ as \\, line ends as \n
//                            and \r, tabs as \t.
//   inspector press <title> <control id>
//                            clicks that button of the window, as the user's
//                            click does (WM_COMMAND BN_CLICKED to the
//                            window): "press title=<t> found=1 button=1
//                            pressed=1" (exit 0), found=0 or button=0 (exit 1)
//   inspector close <title> [timeout ms]
//                            waits (default 10000 ms) for a visible window
//                            of exactly that title, then WM_CLOSE:
//                            "close title=<t> found=0|1"
//   inspector titled <title> "titled title=<t> count=<top-level windows of
//                            that title> visible=<of them shown>"
//   inspector menu           the visible pop-up menus and their items, as
//                            window-probe.dll reports them ("menu ..." and
//                            "item ..." lines, then "end"); "menu found=0"
//                            (exit 1) when no menu shows
//   inspector tray-tips      the tooltip texts of the notification area
//                            ("tip text=..." lines, "balloon text=..." for a
//                            shown notification, then "end"); exit 1 when
//                            there is no notification area window
//   inspector resize <class> <width> <height>
//                            gives the window of <class> that size, its
//                            place and stacking kept: "resize class=<c>
//                            found=1 resized=0|1" (exit 0 when resized)
//   inspector manifest <program> <namespace> <setting>
//                            a windowsSettings value of the program's own
//                            manifest as the loader reads it (an activation
//                            context made from its resource 1): "manifest
//                            setting=<s> found=1 value=<text>" (exit 0), or
//                            "… found=0" (exit 1)
// Numbers are decimal or 0x hexadecimal. "inspector --on <file> <command>"
// first writes <file>.armed and waits until <file> exists (lab.armed).
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "core/support/handles_win.hpp"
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

int setting_change(const std::vector<std::wstring>& a) {
  DWORD_PTR result = 0;
  const LRESULT sent = SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                                           reinterpret_cast<LPARAM>(a[2].c_str()),
                                           SMTO_ABORTIFHUNG, 5000, &result);
  print_out("setting-change area=" + to_utf8(a[2]) + " sent=" + (sent != 0 ? "1" : "0") + "\n");
  return sent != 0 ? 0 : 1;
}

int resize(const std::vector<std::wstring>& a) {
  const std::string head = "resize class=" + to_utf8(a[2]);
  HWND hwnd = FindWindowW(a[2].c_str(), nullptr);
  if (!hwnd) {
    print_out(head + " found=0\n");
    return 1;
  }
  const BOOL ok = SetWindowPos(hwnd, nullptr, 0, 0, static_cast<int>(number(a[3])),
                               static_cast<int>(number(a[4])),
                               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  print_out(head + " found=1 resized=" + (ok ? "1" : "0") + "\n");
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

int manifest_setting(const std::wstring& program, const std::wstring& space,
                     const std::wstring& setting) {
  const std::string head = "manifest setting=" + to_utf8(setting);
  ACTCTXW request{};
  request.cbSize = sizeof request;
  request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.lpSource = program.c_str();
  request.lpResourceName = CREATEPROCESS_MANIFEST_RESOURCE_ID;
  const HANDLE context = CreateActCtxW(&request);
  if (context == INVALID_HANDLE_VALUE) {
    print_out(head + " found=0 (no manifest, error " + std::to_string(GetLastError()) + ")\n");
    return 1;
  }
  wchar_t value[512] = L"";
  SIZE_T written = 0;
  const BOOL found = QueryActCtxSettingsW(0, context, space.c_str(), setting.c_str(), value,
                                          std::size(value), &written);
  ReleaseActCtx(context);
  print_out(head + (found ? " found=1 value=" + to_utf8(value) : std::string(" found=0")) + "\n");
  return found ? 0 : 1;
}

int desktop() {
  const bool ready = GetDesktopWindow() != nullptr;
  print_out(std::string("desktop=") + (ready ? "1" : "0") + "\n");
  return ready ? 0 : 1;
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

int close_titled(const std::vector<std::wstring>& a) {
  std::string head = "close title=" + to_utf8(a[2]);
  HWND hwnd = find_titled(a, head, 3);
  if (!hwnd) return 1;
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  print_out(head + " found=1\n");
  return 0;
}

std::string escaped(const std::wstring& text) {
  std::string out;
  for (char c : to_utf8(text)) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

std::wstring text_of(HWND hwnd) {
  wchar_t buffer[4096] = L"";
  GetWindowTextW(hwnd, buffer, 4096);
  return buffer;
}

std::wstring class_of(HWND hwnd) {
  wchar_t buffer[256] = L"";
  GetClassNameW(hwnd, buffer, 256);
  return buffer;
}

std::vector<HWND> visible_top_level_windows() {
  std::vector<HWND> found;
  EnumWindows(
      [](HWND hwnd, LPARAM list) -> BOOL {
        if (IsWindowVisible(hwnd)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

HWND window_titled(const std::wstring& title) {
  for (HWND hwnd : visible_top_level_windows()) {
    if (text_of(hwnd) == title) return hwnd;
  }
  return nullptr;
}

int list_windows() {
  std::string out;
  for (HWND hwnd : visible_top_level_windows()) {
    out += "window class=" + to_utf8(class_of(hwnd)) + " title=" + escaped(text_of(hwnd)) + "\n";
  }
  print_out(out + "end\n");
  return 0;
}

int report_dialog(const std::wstring& title) {
  std::string out = "dialog title=" + escaped(title);
  HWND hwnd = window_titled(title);
  if (!hwnd) {
    print_out(out + " found=0\n");
    return 1;
  }
  out += " found=1 class=" + to_utf8(class_of(hwnd)) + "\n";
  std::vector<HWND> children;
  EnumChildWindows(
      hwnd,
      [](HWND child, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&children));
  for (HWND child : children) {
    out += "control id=" + std::to_string(GetDlgCtrlID(child)) + " class=" +
           to_utf8(class_of(child)) + " text=" + escaped(text_of(child)) + "\n";
  }
  print_out(out + "end\n");
  return 0;
}

int press(const std::wstring& title, const std::wstring& id_text) {
  std::string out = "press title=" + escaped(title);
  HWND hwnd = window_titled(title);
  if (!hwnd) {
    print_out(out + " found=0\n");
    return 1;
  }
  const int id = static_cast<int>(number(id_text));
  HWND button = GetDlgItem(hwnd, id);
  if (!button) {
    print_out(out + " found=1 button=0\n");
    return 1;
  }
  BOOL ok = PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  print_out(out + " found=1 button=1 pressed=" + (ok ? "1" : "0") + "\n");
  return ok ? 0 : 1;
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

// Menus and tooltip texts can only be read inside their own process under
// Wine: window-probe.dll, loaded there once, writes a report whenever its
// event is set.
bool load_probe(DWORD pid) {
  const std::wstring dll = qw::lab::lab_folder() + L"window-probe.dll";
  qw::ScopedHandle process(OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION |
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
    qw::ScopedHandle thread(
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
  qw::ScopedHandle event(OpenEventW(EVENT_MODIFY_STATE, FALSE, event_name.c_str()));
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
  return print_report_of(tray, {"tip ", "balloon "});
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
  if (a.size() == 3 && a[1] == L"setting-change") return setting_change(a);
  if (a.size() == 4 && a[1] == L"icon-delete") return icon_delete(a[2], a[3]);
  if (a.size() == 2 && a[1] == L"dns-cache") return dns_cache();
  if (a.size() == 2 && a[1] == L"desktop") return desktop();
  if (a.size() == 2 && a[1] == L"windows") return list_windows();
  if (a.size() == 3 && a[1] == L"dialog") return report_dialog(a[2]);
  if (a.size() == 4 && a[1] == L"press") return press(a[2], a[3]);
  if ((a.size() == 3 || a.size() == 4) && a[1] == L"close") return close_titled(a);
  if (a.size() == 3 && a[1] == L"titled") return report_titled(a[2]);
  if (a.size() == 2 && a[1] == L"menu") return report_menus();
  if (a.size() == 2 && a[1] == L"tray-tips") return report_tray_tips();
  if (a.size() == 5 && a[1] == L"resize") return resize(a);
  if (a.size() == 5 && a[1] == L"manifest") return manifest_setting(a[2], a[3], a[4]);
  qw::lab::print_err("usage: inspector [--on <file>] window <class> | broadcast <name> | "
                     "post <class> <msg> <wparam> <lparam> | setting-change <area> | "
                     "icon-delete <class> <id> | "
                     "desktop | dns-cache | windows | dialog <title> | press <title> <control id> | "
                     "menu | tray-tips | close <title> [ms] | titled <title> | "
                     "resize <class> <width> <height> | manifest <program> <namespace> <setting>\n");
  return 2;
}
