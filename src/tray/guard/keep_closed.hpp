// The keep-closed question: its dialog and what each answer means.
#pragma once

#include "tray/base/keep_closed_choice.hpp"

namespace qw {

// MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND | MB_TOPMOST, no owner.
inline constexpr unsigned KEEP_CLOSED_STYLE = 0x50024;
inline constexpr int DIALOG_ANSWER_YES = 6;  // IDYES

inline constexpr const char* KEEP_CLOSED_CAPTION = "quillon-watch \u2014 proxy is off";
inline constexpr const char* KEEP_CLOSED_TEXT =
    "The proxy is OFF, so matched applications were closed to keep them off the raw "
    "connection.\n\nKeep them closed while the proxy stays off?\n\nYes \u2014 they stay closed "
    "(relaunches are closed again automatically)\nNo \u2014 allow them to run (the proxy will "
    "re-enable itself when they start)";

inline constexpr const char* ASK_STARTED_LINE =
    "[ask] proxy off + matched apps closed \u2014 asking whether to keep them closed";

struct KeepClosedAnswer {
  KeepClosedChoice choice;
  const char* log_line;
};

// Yes keeps them closed; anything else (No, a dialog closed or never shown)
// allows them.
KeepClosedAnswer keep_closed_answer(int dialog_result);

}  // namespace qw
