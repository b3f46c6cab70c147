#include "installer/base/setup_paths_win.hpp"

#include <windows.h>

#include <vector>

#include "core/support/file_io.hpp"
#include "core/support/handles_win.hpp"
#include "core/support/text.hpp"
#include "core/support/windows_paths.hpp"
#include "installer/base/setup_texts.hpp"

namespace qw {
namespace {

DWORD attributes_of(std::string_view path) {
  return ::GetFileAttributesW(utf8_to_wide(path).c_str());
}

// Calls fill(buffer, size) until the text fits; fill returns the length
// written, or the size needed when the buffer was too small, 0 on failure.
template <typename Fill>
std::optional<std::wstring> grow_until_fits(Fill fill) {
  std::vector<wchar_t> buffer(MAX_PATH);
  // The needed size can change between two calls, for instance when the current folder changes, so
  // the call is repeated, but at most 8 times.
  for (int round = 0; round < 8; ++round) {
    const DWORD n = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::nullopt;
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    // From 260 characters, an answer of 300 gives a buffer of 301. An answer equal to the size
    // names no larger need, so the buffer doubles to 520.
    buffer.resize(n > buffer.size() ? n + 1 : buffer.size() * 2);
  }
  return std::nullopt;
}

}  // namespace

bool is_folder(std::string_view path) {
  const DWORD attributes = attributes_of(path);
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // as a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool is_file(std::string_view path) {
  const DWORD attributes = attributes_of(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string absolute_path(std::string_view path) {
  // An empty path names the current folder, as it does for file names.
  const std::wstring wide = utf8_to_wide(path.empty() ? std::string_view(".") : path);
  const auto full = grow_until_fits([&](wchar_t* buffer, DWORD size) {
    return ::GetFullPathNameW(wide.c_str(), size, buffer, nullptr);
  });
  if (!full) return std::string(path);
  return strip_trailing_separators(wide_to_utf8(std::wstring_view(*full)));
}

std::optional<std::wstring> canonical_path(std::string_view path) {
  // Backup semantics open folders too; no access right beyond the name.
  ScopedFile file(::CreateFileW(utf8_to_wide(path).c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) return std::nullopt;
  return grow_until_fits([&](wchar_t* buffer, DWORD size) {
    return ::GetFinalPathNameByHandleW(file.get(), buffer, size, FILE_NAME_NORMALIZED);
  });
}

std::string system_error_text(unsigned long code) {
  wchar_t* message = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer through this argument, hence the cast, and
  // the caller frees it with LocalFree. IGNORE_INSERTS is needed because no values are passed for
  // placeholders such as %1.
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string text;
  if (n != 0 && message != nullptr) text = wide_to_utf8(std::wstring_view(message, n));
  if (message != nullptr) ::LocalFree(message);
  return os_error_text(text, code);
}

std::string windows_folder() {
  wchar_t buffer[MAX_PATH];
  const UINT n = ::GetSystemWindowsDirectoryW(buffer, MAX_PATH);
  // A result of MAX_PATH or more is the size needed, not a length written, so the buffer must not
  // be read.
  if (n == 0 || n >= MAX_PATH) return {};
  return wide_to_utf8(std::wstring_view(buffer, n));
}

}  // namespace qw
