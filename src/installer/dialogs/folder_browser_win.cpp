#include "installer/dialogs/folder_browser_win.hpp"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "core/support/text.hpp"
#include "installer/base/setup_texts.hpp"

namespace qw {

std::optional<std::string> browse_for_install_folder() {
  // The browser needs COM on this thread; a failure here shows in the
  // browser's own result.
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // info keeps only a pointer to this text, so it must outlive the dialog call.
  const std::wstring title = utf8_to_wide(BROWSER_TITLE);
  wchar_t display_name[260] = L"";
  BROWSEINFOW info{};
  info.hwndOwner = nullptr;
  info.pidlRoot = nullptr;
  info.pszDisplayName = display_name;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
  PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&info);
  if (chosen == nullptr) return std::nullopt;
  wchar_t path[1024] = L"";
  // The item list belongs to the caller and is freed before the result is tested, so both outcomes
  // release it. Passing the buffer size allows paths beyond MAX_PATH.
  const BOOL converted = ::SHGetPathFromIDListEx(chosen, path, 1024, GPFIDL_DEFAULT);
  ::CoTaskMemFree(chosen);
  if (!converted || path[0] == L'\0') return std::nullopt;
  return wide_to_utf8(std::wstring_view(path));
}

}  // namespace qw
