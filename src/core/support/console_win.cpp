/*
 * Writes text to the standard handles as the bytes it is given and, in console_print, a second
 * time as UTF-16 to a console. A shared atomic flag lets the process try to attach to its parent's
 * console once, after the first plain write.
 */
#include "core/support/console_win.hpp"

#include <windows.h>

#include <atomic>

#include "core/support/text.hpp"

namespace qw {
namespace {

void write_handle(DWORD which, std::string_view text) {
  HANDLE handle = ::GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  while (!text.empty()) {
    DWORD written = 0;
    // WriteFile takes a DWORD count, so a longer view goes out in pieces, each advanced by what
    // was really written.
    const DWORD chunk = static_cast<DWORD>(text.size() > 65536 ? 65536 : text.size());
    if (!::WriteFile(handle, text.data(), chunk, &written, nullptr) || written == 0) return;
    text.remove_prefix(written);
  }
}

std::atomic<bool> attach_tried{false};

}  // namespace

void write_stdout(std::string_view text) { write_handle(STD_OUTPUT_HANDLE, text); }
void write_stderr(std::string_view text) { write_handle(STD_ERROR_HANDLE, text); }

void console_print(std::string_view text) {
  write_stdout(text);
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (out != nullptr) ::FlushFileBuffers(out);
  if (!attach_tried.exchange(true)) ::AttachConsole(ATTACH_PARENT_PROCESS);
  // Asked for again because attaching a console can change the standard handles.
  out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE || text.empty()) return;
  // On a redirected (non-console) handle this fails, so the text is not doubled.
  const std::wstring wide = utf8_to_wide(text);
  DWORD written = 0;
  ::WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

}  // namespace qw
