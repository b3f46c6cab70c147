#include "tray/doctor/doctor_win.hpp"

#include <windows.h>

#include <string>

#include "core/domain/autostart_win.hpp"
#include "core/domain/probe_pair_win.hpp"
#include "core/domain/process_list_win.hpp"
#include "core/domain/settings_win.hpp"
#include "core/domain/state_files_win.hpp"
#include "core/domain/suite_names.hpp"
#include "core/support/child_process_win.hpp"
#include "core/support/console_win.hpp"
#include "core/support/file_io.hpp"
#include "core/support/handles_win.hpp"
#include "core/support/text.hpp"
#include "core/support/write_access_win.hpp"
#include "tray/base/captured_query_win.hpp"
#include "tray/base/guarded_apps_win.hpp"
#include "tray/base/tray_log_win.hpp"
#include "tray/defaults/network_defaults.hpp"
#include "tray/doctor/doctor.hpp"

namespace qw {
namespace {

bool image_running(const char* image) { return !find_pids_by_image(image).empty(); }

bool autostart_present(const wchar_t* value) { return read_autostart(value).has_value(); }

// Every browser under both hives, whatever the congestion control showed.
void read_webrtc_policies(const CaptureFile& tmp, DoctorFindings& f) {
  // Holds tmp by reference, so it must not outlive this call; each query reuses the same capture
  // file.
  const CapturedQuery query = [&tmp](const std::string& line) {
    return run_captured_query(line, tmp);
  };
  for (std::size_t i = 0; i < f.webrtc_blocked.size(); ++i) {
    f.webrtc_blocked[i] = browser_blocks_webrtc(BROWSER_POLICIES[i], tmp.command_text, query);
  }
}

// The folder first, then each file in it, in the order the system lists them.
StateFilesAccess judge_state_files() {
  const NativePath folder = state_dir();
  AccessVerdict verdict = judge_write_access(folder);
  // The folder's verdict decides first: with any other kind no file is looked at, and the folder's
  // path is the name reported.
  if (verdict.kind != AccessVerdict::OnlyTrusted) return {verdict, path_to_utf8(folder)};
  WIN32_FIND_DATAW found;
  ScopedFind find(::FindFirstFileW(child_path(folder, "*").c_str(), &found));
  if (!find) return {verdict, {}};
  do {
    // Also skips the "." and ".." entries, which carry the directory attribute.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    const NativePath name(found.cFileName);
    verdict = judge_write_access(folder + L"\\" + name);
    if (verdict.kind != AccessVerdict::OnlyTrusted) return {verdict, path_to_utf8(name)};
  } while (::FindNextFileW(find.get(), &found));
  return {verdict, {}};
}

DoctorFindings gather_findings(const std::vector<std::string>& elevated_apps) {
  DoctorFindings f;
  f.elevated_apps = elevated_apps;
  f.pinned_ip = read_pinned_ip().value_or(std::string());
  f.ipv6_checked = setting_enabled("ipv6_check");
  f.pinned_ipv6 = read_pinned_ipv6().value_or(std::string());
  ExitPair exits = probe_exit_pair(f.ipv6_checked);
  f.exit_ip = std::move(exits.ipv4);
  f.exit_ipv6 = std::move(exits.ipv6);
  f.sing_box_running = image_running(TUNNEL_IMAGE);
  f.watcher_running = image_running(WATCHER_FILE);
  // A time-out (259) or a failed start is not 0: the task counts as missing.
  f.keepalive_task = run_hidden(keepalive_query_line(), DOCTOR_COMMAND_TIMEOUT_MS) == 0;
  f.autostart_watcher = autostart_present(WATCHER_AUTOSTART_VALUE);
  f.autostart_tray = autostart_present(TRAY_AUTOSTART_VALUE);
  const CaptureFile tmp = program_folder_file(DOCTOR_TMP_FILE);
  f.congestion = congestion_verdict(run_captured_query(congestion_query_line(tmp.command_text), tmp));
  read_webrtc_policies(tmp, f);
  f.bypass_rules =
      bypass_rules_present(read_text_file(child_path(exe_dir(), TUNNEL_CONFIG_FILE), TOOL_OUTPUT_CAP).value_or(std::string()));
  f.renew_deadline = read_renew_deadline();
  f.now = unix_now();
  f.state_files = judge_state_files();
  f.guarded = current_guarded_apps_file();
  return f;
}

}  // namespace

int run_doctor(const std::vector<std::string>& elevated_apps) {
  const std::vector<DoctorLine> lines = doctor_lines(gather_findings(elevated_apps));
  for (const DoctorLine& line : lines) {
    console_print(line.text + "\n");
    tray_log("[doctor] " + line.text);
  }
  const std::size_t issues = count_issues(lines);
  console_print(doctor_result_line(issues));
  return issues == 0 ? 0 : 1;
}

}  // namespace qw
