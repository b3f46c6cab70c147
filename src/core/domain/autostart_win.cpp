#include "core/domain/autostart_win.hpp"

#include <windows.h>

#include <vector>

#include "core/support/console_win.hpp"
#include "core/support/file_io_win.hpp"
#include "core/support/handles_win.hpp"
#include "core/support/text.hpp"

namespace qw {
namespace {

// The running executable's full path in double quotes, or empty when the
// system cannot tell it.
std::wstring quoted_exe_path() {
  const auto own = own_program_path();
  return own ? L"\"" + *own + L"\"" : std::wstring();
}

}  // namespace

void install_autostart(const wchar_t* value_name) {
  const std::wstring data = quoted_exe_path();
  // A value that starts nothing would only hide the failure at the next logon.
  if (data.empty()) {
    write_stderr("autostart not installed: the program path is unknown\n");
    return;
  }
  HKEY raw = nullptr;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &raw, nullptr) != ERROR_SUCCESS) {
    write_stderr("RegCreateKeyExW failed\n");
    return;
  }
  ScopedRegKey key(raw);
  const LSTATUS rc = ::RegSetValueExW(key.get(), value_name, 0, REG_SZ,
                                      reinterpret_cast<const BYTE*>(data.c_str()),
                                      static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  key.reset();
  if (rc == ERROR_SUCCESS) {
    write_stdout("autostart installed: " + wide_to_utf8(std::wstring_view(data)) + "\n");
  } else {
    write_stderr("RegSetValueExW failed: " + std::to_string(rc) + "\n");
  }
}

void remove_autostart(const wchar_t* value_name) {
  HKEY raw = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, KEY_SET_VALUE, &raw) != ERROR_SUCCESS) {
    write_stdout("nothing to remove (no Run key)\n");
    return;
  }
  ScopedRegKey key(raw);
  const LSTATUS rc = ::RegDeleteValueW(key.get(), value_name);
  key.reset();
  if (rc == ERROR_SUCCESS) {
    write_stdout("autostart removed\n");
  } else {
    write_stdout("nothing to remove (rc=" + std::to_string(rc) + ")\n");
  }
}

std::optional<std::string> read_autostart(const wchar_t* value_name) {
  HKEY raw = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  ScopedRegKey key(raw);
  DWORD size = 0;
  if (::RegQueryValueExW(key.get(), value_name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::vector<BYTE> bytes(size < 2 ? 2 : size);
  DWORD got = static_cast<DWORD>(bytes.size());
  if (::RegQueryValueExW(key.get(), value_name, nullptr, nullptr, bytes.data(), &got) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  if (got > bytes.size()) got = static_cast<DWORD>(bytes.size());
  std::u16string units(got / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  std::string text = wide_to_utf8(std::u16string_view(units));
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

}  // namespace qw
