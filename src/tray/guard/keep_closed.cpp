/*
 * Maps a dialog result to the choice and its log line; MessageBoxW returns 0 when it fails, which
 * gives Allow.
 */
#include "tray/guard/keep_closed.hpp"

namespace qw {

KeepClosedAnswer keep_closed_answer(int dialog_result) {
  if (dialog_result == DIALOG_ANSWER_YES) {
    return {KeepClosedChoice::KeepClosed, "[ask] answer: keep closed"};
  }
  return {KeepClosedChoice::Allow, "[ask] answer: allow (auto-enable on start)"};
}

}  // namespace qw
