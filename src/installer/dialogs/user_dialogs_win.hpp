// How the installer talks to the user: message boxes, or in silent mode the
// same texts printed, with a preset answer instead of a wait.
#pragma once

#include <string_view>

namespace qw {

// The system's message-box results.
inline constexpr int ANSWER_OK = 1;
inline constexpr int ANSWER_CANCEL = 2;
inline constexpr int ANSWER_YES = 6;
inline constexpr int ANSWER_NO = 7;

// Each use fixes a style and the answer silent mode presets.
enum class Ask {
  InstallPrompt,     // Yes / No / Cancel, question icon; silent: Yes
  PinPrompt,         // Yes / No, question icon; silent: No
  UninstallConfirm,  // Yes / No, question icon; silent: Yes
  Error,             // OK, error icon; silent: 0
  Notice,            // OK, information icon; silent: 0
};

// Set once, from the command line, before anything is asked.
void set_silent_mode(bool silent);
bool silent_mode();

// Silent: prints text and a line end, returns the preset. Otherwise a
// message box without owner, brought to the foreground; the button pressed.
int ask_user(std::string_view text, Ask use);
// The error box (or its text), then exit code 1.
[[noreturn]] void fail_and_exit(std::string_view text);

}  // namespace qw
