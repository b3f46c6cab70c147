#include "core/support/file_io_win.hpp"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/support/handles_win.hpp"
#include "core/support/text.hpp"
#include "core/support/windows_paths.hpp"

namespace qw {
namespace {

// A reader that holds the old file open keeps it from being replaced, and so
// does a virus scanner that holds the fresh one: both let go within moments,
// so the swap is tried again for about a second, with growing pauses.
constexpr int SWAP_ATTEMPTS = 10;
constexpr DWORD SWAP_FIRST_PAUSE_MS = 10;
constexpr DWORD SWAP_LONGEST_PAUSE_MS = 200;
constexpr std::uint64_t UNITS_PER_SECOND = 10000000;

std::uint64_t file_time_units(const FILETIME& t) {
  return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

}  // namespace

NativePath path_from_utf8(std::string_view utf8) { return utf8_to_wide(utf8); }

std::string path_to_utf8(const NativePath& path) { return wide_to_utf8(std::wstring_view(path)); }

NativePath child_path(const NativePath& dir, std::string_view utf8_name) {
  return join_path(std::wstring_view(dir), std::wstring_view(path_from_utf8(utf8_name)));
}

std::optional<NativePath> folder_of(const NativePath& path) {
  return parent_folder(std::wstring_view(path));
}

std::FILE* open_for_reading(const NativePath& path) { return ::_wfopen(path.c_str(), L"rb"); }

bool path_exists(const NativePath& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<NativePath> own_program_path() {
  // GetModuleFileNameW cuts a long path to the buffer instead of telling the
  // size it needs: grow the buffer until the name fits, up to the longest
  // path Windows has.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::nullopt;
    if (n < buffer.size()) return NativePath(buffer.data(), n);
    if (buffer.size() >= 32768) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

void remove_leftover_temporaries(const NativePath& path, long long min_age_secs) {
  const std::size_t slash = path.find_last_of(L"\\/");
  const std::wstring folder = path.substr(0, slash + 1);  // npos + 1: no folder part
  const std::wstring name = path.substr(slash + 1);
  WIN32_FIND_DATAW found;
  ScopedFind find(::FindFirstFileW((path + L".*.tmp").c_str(), &found));
  if (!find) return;
  FILETIME now_time;
  ::GetSystemTimeAsFileTime(&now_time);
  const std::uint64_t now = file_time_units(now_time);
  const std::uint64_t stale = static_cast<std::uint64_t>(min_age_secs) * UNITS_PER_SECOND;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    if (!is_temporary_of(name, found.cFileName)) continue;
    const std::uint64_t written = file_time_units(found.ftLastWriteTime);
    // Young either way round: a clock set back makes old files look new.
    if ((now > written ? now - written : written - now) < stale) continue;
    ::DeleteFileW((folder + found.cFileName).c_str());
  } while (::FindNextFileW(find.get(), &found));
}

namespace {

// The bytes on the disk, not only in the cache: a power loss after the
// swap must not find the new name on an empty file.
DWORD write_durably(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(bytes.size() > (1u << 20) ? (1u << 20) : bytes.size());
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) return ::GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    bytes.remove_prefix(written);
  }
  return ::FlushFileBuffers(file) ? ERROR_SUCCESS : ::GetLastError();
}

bool worth_another_swap(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION;
}

DWORD swap_in(const std::wstring& temp, const NativePath& path) {
  DWORD pause = SWAP_FIRST_PAUSE_MS;
  for (int attempt = 1;; ++attempt) {
    if (::MoveFileExW(temp.c_str(), path.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return ERROR_SUCCESS;
    }
    const DWORD error = ::GetLastError();
    if (attempt == SWAP_ATTEMPTS || !worth_another_swap(error)) return error;
    ::Sleep(pause);
    pause = pause * 2 < SWAP_LONGEST_PAUSE_MS ? pause * 2 : SWAP_LONGEST_PAUSE_MS;
  }
}

}  // namespace

unsigned long replace_file(const NativePath& path, std::string_view bytes) {
  // A fresh file that another writer is filling right now is young, and
  // open without delete sharing besides.
  remove_leftover_temporaries(path, STALE_TEMPORARY_SECS);
  const std::wstring temp = temporary_path(path, ::GetCurrentThreadId());
  // No sharing: nobody reads it half-written, nobody deletes it meanwhile.
  // A file of that name is a dead writer's: thread ids are unique among the
  // live threads and processes of the system.
  ScopedFile file(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return ::GetLastError();
  DWORD error = write_durably(file.get(), bytes);
  if (!::CloseHandle(file.release()) && error == ERROR_SUCCESS) error = ::GetLastError();
  if (error == ERROR_SUCCESS) error = swap_in(temp, path);
  if (error != ERROR_SUCCESS) ::DeleteFileW(temp.c_str());
  return error;
}

}  // namespace qw
