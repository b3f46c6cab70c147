#include "installer/dialogs/user_dialogs_win.hpp"

#include <windows.h>

#include <string>

#include "core/support/console_win.hpp"
#include "core/support/text.hpp"
#include "installer/base/installer_constants.hpp"

namespace qw {
namespace {

// Written once by set_silent_mode before any dialog; read by ask_user.
bool silent = false;

struct Style {
  UINT flags;
  int silent_answer;
};

Style style_of(Ask use) {
  switch (use) {
    case Ask::InstallPrompt: return {MB_YESNOCANCEL | MB_ICONQUESTION, ANSWER_YES};
    case Ask::PinPrompt: return {MB_YESNO | MB_ICONQUESTION, ANSWER_NO};
    case Ask::UninstallConfirm: return {MB_YESNO | MB_ICONQUESTION, ANSWER_YES};
    case Ask::Error: return {MB_OK | MB_ICONERROR, 0};
    case Ask::Notice: return {MB_OK | MB_ICONINFORMATION, 0};
  }
  return {MB_OK, 0};
}

}  // namespace

void set_silent_mode(bool on) {
  silent = on;
  // A silent run must not stop at the system's own boxes either: "insert a
  // disk", "cannot open file", or the crash report of a child.
  if (on) ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

bool silent_mode() { return silent; }

int ask_user(std::string_view text, Ask use) {
  const Style style = style_of(use);
  if (silent) {
    console_print(std::string(text) + "\n");
    return style.silent_answer;
  }
  const std::wstring caption = utf8_to_wide(SETUP_CAPTION);
  return ::MessageBoxW(nullptr, utf8_to_wide(text).c_str(), caption.c_str(),
                       style.flags | MB_SETFOREGROUND);
}

void fail_and_exit(std::string_view text) {
  ask_user(text, Ask::Error);
  ::ExitProcess(1);
}

}  // namespace qw
