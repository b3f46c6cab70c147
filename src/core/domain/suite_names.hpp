// The names that more than one program of the suite uses, in one place: the
// product, the programs' files and their per-user autostart values, the
// keep-alive task, and the tunnel's process and task. The state files' names
// are in core/domain/state_files.hpp, the shared cache's age in
// core/domain/exit_ip_cache.hpp.
#pragma once

namespace qw {

inline constexpr const char* PRODUCT_NAME = "quillon-watch";
// The build's project version (CMakeLists.txt), which the programs' version
// blocks carry too.
inline constexpr const char* PRODUCT_VERSION = QW_VERSION;

inline constexpr const char* TRAY_FILE = "vidiz-ovuv.exe";
inline constexpr const char* WATCHER_FILE = "quillon-watch.exe";
inline constexpr const char* SETUP_FILE = "quillon-watch-setup.exe";

// Values under HKCU\Software\Microsoft\Windows\CurrentVersion\Run: each
// program writes its own with --install; the installer finds an existing
// install through the tray's, the doctor reads both, the uninstall deletes
// both.
inline constexpr const wchar_t* TRAY_AUTOSTART_VALUE = L"QuillonTray";
inline constexpr const wchar_t* WATCHER_AUTOSTART_VALUE = L"QuillonWatch";

// The per-minute task that restarts the programs (hidden.vbs), created by
// the installer, looked for by the doctor, deleted by the uninstall.
inline constexpr const char* KEEPALIVE_TASK = "quillon-apps-keepalive";

// The script the installer writes beside the programs and the tray runs
// elevated (the defaults check's launch and "Apply tuning").
inline constexpr const char* APPLY_TUNING_SCRIPT = "apply-tuning.cmd";

// The tray's own files in its program folder, which the uninstall deletes
// besides frozen-pids.txt (core/domain/frozen_file.hpp): the process query's ids,
// and the defaults check's captures (enforce-cc.txt, enforce-webrtc.txt).
inline constexpr const char* PID_FILE = "claude-pids.txt";
inline constexpr const char* ENFORCE_FILES_PATTERN = "enforce-*.txt";

// The tunnel: the image name both programs and the installer look for, and
// the scheduled task that starts it unless QUILLON_WATCH_TASK names another.
inline constexpr const char* TUNNEL_IMAGE = "sing-box.exe";
inline constexpr const char* DEFAULT_TUNNEL_TASK = "sing-box-tun";

}  // namespace qw
