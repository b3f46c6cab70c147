#include "tray/guard/keep_closed_win.hpp"

#include <string>

#include "core/domain/settings_win.hpp"
#include "core/support/text.hpp"
#include "tray/base/tray_log_win.hpp"
#include "tray/base/worker_win.hpp"
#include "tray/guard/keep_closed.hpp"

namespace qw {
namespace {

// Only this thread waits for the user; the guard meanwhile goes on closing
// relaunched apps, since the choice is still "keep closed".
void ask(TrayState& state) {
  tray_log(ASK_STARTED_LINE);
  const std::wstring text = utf8_to_wide(KEEP_CLOSED_TEXT);
  const std::wstring caption = utf8_to_wide(KEEP_CLOSED_CAPTION);
  const int result = ::MessageBoxW(nullptr, text.c_str(), caption.c_str(), KEEP_CLOSED_STYLE);
  const KeepClosedAnswer answer = keep_closed_answer(result);
  state.keep_closed_choice.store(answer.choice);
  tray_log(answer.log_line);
}

}  // namespace

void keep_closed_question(const Tray& tray) {
  // Off: asked_latch stays set, so no question comes in this off period
  // even if the setting is switched on later.
  if (!setting_enabled("ask_keep_closed")) return;
  TrayState& state = tray.state;
  if (!start_worker("keep-closed question", [&state] { ask(state); })) {
    tray_log("[ask] the question's thread could not start \u2014 not asked, apps stay closed");
  }
}

}  // namespace qw
