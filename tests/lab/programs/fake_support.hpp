// Shared plumbing of the lab's Windows fakes: their folder C:\lab, its
// lab.conf, files and their lines, the call logs and process helpers. Test
// code only.
#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw::lab {

std::string to_utf8(std::wstring_view wide);
std::wstring to_wide(std::string_view utf8);

// C:\lab\, where the lab keeps lab.conf, the call logs and the
// heartbeats; also when the fake runs from where Windows keeps the tool.
std::wstring lab_folder();

// Everything a handle yields until its end, and a whole file (none when it
// cannot be opened).
std::string read_all(HANDLE handle);
std::optional<std::string> read_file(const std::wstring& path);
// The lines of data, split at LF with a CR before it dropped; an LF at the
// very end starts no further line. Empty lines are kept.
std::vector<std::string> split_lines(std::string_view data);

// lab.conf in the lab folder, read afresh on every call.
// Set by the powershell fake for what an approved consent prompt runs, and
// inherited by its children: their rights are the elevated ones.
inline constexpr const wchar_t* ELEVATED_ENV = L"QW_LAB_ELEVATED";

// The elevated kill lag (lab.conf powershell.elevated_kill_lag_ms=N): an
// approved prompt writes into ELEVATED_KILL_FILE the tick count
// (GetTickCount64) N ms after its return, and every fake sing-box.exe that
// started before then ends at that moment, whatever the elevated line's own
// processes, which may take seconds to start on a loaded machine, still do.
inline constexpr const wchar_t* ELEVATED_KILL_FILE = L"elevated-kill.txt";

using Conf = std::map<std::string, std::string>;
Conf read_conf();
std::string conf_text(const Conf& conf, const std::string& key, const std::string& fallback);
long long conf_int(const Conf& conf, const std::string& key, long long fallback);

// Writes a whole file (created or truncated).
void write_file(const std::wstring& path, std::string_view data);
// Appends one UTF-8 line (LF added) to a file, creating it.
void append_line(const std::wstring& path, std::string_view line);
// Appends GetCommandLineW() to logs\<tool>.log.
void log_call(const wchar_t* tool);

std::vector<std::wstring> arguments();
// The command line after the program's own name, as the caller wrote it.
std::wstring command_tail();

void print_out(std::string_view text);
void print_err(std::string_view text);

// Starts command_line (no application name, so the system path is searched).
// Returns the process handle and id, or none when creation failed.
struct Started {
  HANDLE process;
  DWORD pid;
};
std::optional<Started> start_process(const std::wstring& command_line, DWORD flags,
                                     bool inherit_handles);
// Runs command_line and waits for it; 0xFFFFFFFF when it could not start.
DWORD run_and_wait(const std::wstring& command_line, DWORD flags, bool inherit_handles);

// Writes <trigger>.armed, then waits until the file <trigger> exists: a lab
// program armed so acts the moment a scenario fires it, its own start long
// paid for.
void wait_for_trigger(const std::wstring& trigger);

bool iequals(std::wstring_view a, std::wstring_view b);

// The processes of a fresh snapshot, in its order; empty when it fails.
struct ProcessEntry {
  DWORD pid;
  DWORD parent;
  std::wstring image;
};
std::vector<ProcessEntry> process_snapshot();
// Image file name (no folder) of a running process, or empty.
std::wstring image_name_of(DWORD pid);

}  // namespace qw::lab
