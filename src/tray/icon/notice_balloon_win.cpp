/*
 * Takes the due burst of notices out of the shared state, shows it as a balloon and logs whether
 * the shell accepted it.
 */
#include "tray/icon/notice_balloon_win.hpp"

#include <windows.h>

#include "core/domain/settings_win.hpp"
#include "core/support/text.hpp"
#include "tray/base/notices.hpp"
#include "tray/base/tray_log_win.hpp"
#include "tray/icon/tray_icon_win.hpp"

namespace qw {

void show_due_notice(const Tray& tray) {
  const std::optional<NoticeCounts> due =
      tray.state.notices.take_due(static_cast<std::uint64_t>(::GetTickCount64()));
  // Tested after take_due, which has already run whatever the setting says.
  if (!due || !setting_enabled("notify")) return;
  const std::string text = notice_text(*due);
  const bool shown = show_tray_balloon(tray, NOTICE_TITLE, text);
  tray_log(concat({shown ? "[tray] notification: " : "[tray] notification not shown: ", text}));
}

}  // namespace qw
