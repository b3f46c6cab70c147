/*
 * Ties the rules for the state files to the machine: finds the program folder, reads the
 * environment, creates the state folder and reads or writes the files. The path functions call
 * state_dir afresh, so the choice of folder follows a pin file that appears or goes while the
 * program runs. The readers that return an optional give the same none for a file that could not
 * be read and for one with unusable content.
 */
#include "core/domain/state_files_win.hpp"

#include <windows.h>

#include <vector>

#include "core/domain/renew_deadline.hpp"
#include "core/domain/suite_names.hpp"
#include "core/support/file_io_win.hpp"
#include "core/support/text.hpp"
#include "core/support/windows_paths.hpp"

namespace qw {

NativePath exe_dir() {
  const auto own = own_program_path();
  // The current folder stands in when the program's path, or the folder part of it, cannot be had.
  return own ? folder_of(*own).value_or(L".") : L".";
}

std::optional<std::string> read_env_var(const char* name) {
  const std::wstring wide_name = utf8_to_wide(name);
  const DWORD needed = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (needed == 0) {
    // Zero is also the answer for a variable that is set but empty.
    if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  // The size query counts the terminating null and the second call does not: "abc" gives needed =
  // 4, then n = 3. An n of needed or more therefore means that the value has grown in between.
  std::wstring value(needed, L'\0');
  const DWORD n = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), needed);
  if (n >= needed) return std::nullopt;  // changed under us; treat as unset
  value.resize(n);
  // Not valid Unicode (an unpaired surrogate) counts as unset.
  for (std::size_t i = 0; i < value.size(); ++i) {
    const wchar_t c = value[i];
    // A high surrogate passes only with a low one right after it: D83D DE00 is a character, D83D
    // 0041 is refused.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < value.size() && value[i + 1] >= 0xDC00 &&
        value[i + 1] <= 0xDFFF) {
      // Steps over the low half, which the branch below would refuse on its own.
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return std::nullopt;
    }
  }
  return wide_to_utf8(std::wstring_view(value));
}

NativePath state_dir() {
  const NativePath dir = exe_dir();
  const NativePath chosen = choose_state_dir(dir, read_env_var("USERPROFILE"));
  // choose_state_dir returns dir itself for the program folder, which needs no creating.
  if (chosen != dir) {
    // Folders that exist already refuse and are passed over; other failures
    // are left to the file operations that follow.
    for (const std::wstring& folder : folder_chain(std::wstring_view(chosen))) {
      ::CreateDirectoryW(folder.c_str(), nullptr);
    }
  }
  return chosen;
}

// Asking for any of these paths may create the state folder, through state_dir.
NativePath proxy_state_path() { return child_path(state_dir(), PROXY_STATE_FILE); }
NativePath pinned_ip_path() { return child_path(state_dir(), PINNED_IP_FILE); }
NativePath exit_ip_cache_path() { return child_path(state_dir(), EXIT_IP_CACHE_FILE); }
NativePath pinned_ipv6_path() { return child_path(state_dir(), PINNED_IPV6_FILE); }
NativePath exit_ipv6_cache_path() { return child_path(state_dir(), EXIT_IPV6_CACHE_FILE); }

std::optional<std::string> read_pinned_ip() {
  const auto text = read_hand_written_file(pinned_ip_path(), HAND_WRITTEN_FILE_CAP);
  if (!text) return std::nullopt;
  return pinned_ip_from_text(*text);
}

std::optional<std::string> read_pinned_ipv6() {
  const auto text = read_hand_written_file(pinned_ipv6_path(), HAND_WRITTEN_FILE_CAP);
  if (!text) return std::nullopt;
  return pinned_ipv6_from_text(*text);
}

bool proxy_marked_off() {
  const auto text = read_text_file(proxy_state_path(), ONE_VALUE_FILE_CAP);
  // Only a file that was read and says "off" counts; a missing file, or any other word, means not
  // off.
  return text && intent_text_is_off(*text);
}

void write_proxy_state(bool on) { write_file_whole(proxy_state_path(), on ? "on" : "off"); }

std::optional<std::int64_t> read_renew_deadline() {
  // Looked for beside the program, even when the state folder is under USERPROFILE.
  const auto text = read_hand_written_file(child_path(exe_dir(), RENEW_DEADLINE_FILE), HAND_WRITTEN_FILE_CAP);
  if (!text) return std::nullopt;
  return parse_renew_deadline(*text);
}

std::string tunnel_task_name() {
  auto name = read_env_var("QUILLON_WATCH_TASK");
  // The default stands in only for none; an empty string from read_env_var is used as it is.
  return name ? *name : std::string(DEFAULT_TUNNEL_TASK);
}

std::int64_t unix_now() {
  FILETIME ft;
  ::GetSystemTimeAsFileTime(&ft);
  // FILETIME counts units of 100 ns since 1601, in two 32-bit halves.
  const std::uint64_t units = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // From 1601 to 1970 in those units: 11644473600 seconds times 10000000.
  constexpr std::uint64_t epoch = 116444736000000000ULL;
  // The subtraction below is unsigned and would wrap for a clock set before 1970.
  if (units <= epoch) return 0;
  return static_cast<std::int64_t>((units - epoch) / 10000000ULL);
}

}  // namespace qw
