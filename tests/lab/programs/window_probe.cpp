// window-probe.dll: what only a window's own process can read of it. Wine
// keeps menus and tooltip texts per process (another process's menu handle
// reads as no menu at all), so "inspector menu" and "inspector tray-tips"
// load this DLL into the process that shows them (CreateRemoteThread on
// LoadLibraryW). It then waits on the named event
// QuillonLabWindowProbe-<pid>; every time the event is set it writes
// C:\lab\window-probe-<pid>.txt (whole, through a temporary file):
//   menu handle=<h>                             each visible pop-up menu, topmost first
//   item menu=<h> index=<i> id=<id> kind=string|separator|popup checked=0|1
//        submenu=<h or 0> x=<l> y=<t> w=<w> h=<h> text=<label to end of line>
//   tip text=<text>                             each tool of each tooltip window
//   balloon text=<text>                         the same of a balloon (TTS_BALLOON)
//   end
// It stays loaded, and its thread waits, for the life of that process.
// Test code only.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "fake_support.hpp"

namespace {

using qw::lab::to_utf8;

std::string handle_text(const void* handle) {
  return std::to_string(reinterpret_cast<unsigned long long>(handle));
}

std::vector<HWND> own_top_level_windows() {
  std::vector<HWND> found;
  EnumWindows(
      [](HWND window, LPARAM into) -> BOOL {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        if (pid == GetCurrentProcessId()) {
          reinterpret_cast<std::vector<HWND>*>(into)->push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

std::wstring class_of(HWND window) {
  wchar_t name[64] = L"";
  GetClassNameW(window, name, 64);
  return name;
}

std::string describe_item(HMENU menu, int index) {
  wchar_t text[512] = L"";
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
  info.dwTypeData = text;
  info.cch = 511;
  if (!GetMenuItemInfoW(menu, static_cast<UINT>(index), TRUE, &info)) return {};
  RECT r{};
  GetMenuItemRect(nullptr, menu, static_cast<UINT>(index), &r);
  const char* kind = (info.fType & MFT_SEPARATOR) ? "separator"
                     : info.hSubMenu                ? "popup"
                                                    : "string";
  return "item menu=" + handle_text(menu) + " index=" + std::to_string(index) +
         " id=" + std::to_string(info.wID) + " kind=" + kind +
         " checked=" + ((info.fState & MFS_CHECKED) ? "1" : "0") +
         " submenu=" + handle_text(info.hSubMenu) + " x=" + std::to_string(r.left) +
         " y=" + std::to_string(r.top) + " w=" + std::to_string(r.right - r.left) +
         " h=" + std::to_string(r.bottom - r.top) + " text=" + to_utf8(text) + "\n";
}

std::string describe_menu(HWND window) {
  const auto menu = reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0));
  if (!menu) return {};
  std::string out = "menu handle=" + handle_text(menu) + "\n";
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) out += describe_item(menu, i);
  return out;
}

// A balloon (a notification from an icon) is a tooltip window too, a
// tracking one: its texts are told apart from the icons' tooltips.
std::string describe_tips(HWND window) {
  const bool balloon_window = (GetWindowLongW(window, GWL_STYLE) & TTS_BALLOON) != 0;
  std::string out;
  const auto count = static_cast<int>(SendMessageW(window, TTM_GETTOOLCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t text[1024] = L"";
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.lpszText = text;
    const LRESULT found = SendMessageW(window, TTM_ENUMTOOLSW, static_cast<WPARAM>(i),
                                       reinterpret_cast<LPARAM>(&tool));
    if (found && tool.lpszText == text) {
      const bool balloon = balloon_window || (tool.uFlags & TTF_TRACK) != 0;
      out += (balloon ? "balloon text=" : "tip text=") + to_utf8(text) + "\n";
    }
  }
  return out;
}

std::string report() {
  std::string out;
  for (HWND window : own_top_level_windows()) {
    const std::wstring cls = class_of(window);
    if (cls == L"#32768" && IsWindowVisible(window)) out += describe_menu(window);
    if (cls == L"tooltips_class32") out += describe_tips(window);
  }
  return out + "end\n";
}

void write_report(const std::wstring& path) {
  const std::string text = report();
  const std::wstring temporary = path + L".tmp";
  {
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
  }
  MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

DWORD WINAPI serve(void* event) {
  const std::wstring pid = std::to_wstring(GetCurrentProcessId());
  const std::wstring path = qw::lab::lab_folder() + L"window-probe-" + pid + L".txt";
  // The first report is the one the loading inspector waits for.
  do write_report(path);
  while (WaitForSingleObject(static_cast<HANDLE>(event), INFINITE) == WAIT_OBJECT_0);
  return 0;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  DisableThreadLibraryCalls(instance);
  const std::wstring name = L"QuillonLabWindowProbe-" + std::to_wstring(GetCurrentProcessId());
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, name.c_str());
  if (!event) return TRUE;
  // The thread runs once the loader lock is free, after this returns.
  HANDLE thread = CreateThread(nullptr, 0, serve, event, 0, nullptr);
  if (thread) CloseHandle(thread);
  return TRUE;
}
