#include "installer/modes/install_mode_win.hpp"

#include "core/domain/state_files_win.hpp"
#include "core/support/text.hpp"
#include "core/support/write_access_win.hpp"
#include "installer/base/folder_choice_win.hpp"
#include "installer/base/setup_paths_win.hpp"
#include "installer/base/setup_texts.hpp"
#include "installer/dialogs/folder_browser_win.hpp"
#include "installer/dialogs/user_dialogs_win.hpp"
#include "installer/payload/payload_writer_win.hpp"
#include "installer/registration/registration_win.hpp"

namespace qw {

int run_install_with_choice() {
  // The task, the entry and the starts all need the folder as an absolute path.
  FolderCandidate candidate = choose_install_candidate();
  candidate.folder = absolute_path(candidate.folder);
  if (silent_mode()) return run_install(candidate.folder);
  switch (ask_user(install_prompt_text(candidate.folder, candidate.label), Ask::InstallPrompt)) {
    case ANSWER_YES:
      return run_install(candidate.folder);
    case ANSWER_NO:
      if (const auto chosen = browse_for_install_folder()) return run_install_into(*chosen);
      return 0;
    default:
      return 0;
  }
}

int run_install_into(const std::string& folder) {
  const std::string target = absolute_path(folder);
  // Made first and judged as it then is: a folder that another user made
  // in its place after a look at an empty path is refused all the same. One
  // that cannot be made fails in the install itself, as any payload does.
  if (!create_install_folder(target)) {
    const AccessVerdict verdict = judge_write_access(utf8_to_wide(target));
    if (verdict.kind != AccessVerdict::OnlyTrusted) {
      fail_and_exit(install_refused_text(
          target, verdict.who, absolute_path(default_install_folder(read_env_var("USERPROFILE")))));
    }
  }
  return run_install(target);
}

int run_install(const std::string& folder) {
  const std::string target = absolute_path(folder);
  // Only the copies this install replaces: a suite that runs from another
  // folder is not this install's to end.
  stop_running_apps_in(target);
  if (const auto error = write_payloads(target, RunningCopies::StopThoseInFolder)) {
    fail_and_exit(install_failed_text(*error));
  }
  register_and_start(target);
  return 0;
}

}  // namespace qw
