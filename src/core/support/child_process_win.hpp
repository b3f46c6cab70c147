// Running programs as child processes. A command line names either one of
// the system programs of core/support/system_programs.hpp by its bare name,
// which runs the copy in the system's own folder, or a program by its absolute
// path; any other first word is not run. Children start in the system
// folder, so that their own lookups of schtasks, taskkill and the rest
// cannot be redirected by a file in the caller's current folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

inline constexpr std::uint32_t CHILD_STILL_ACTIVE = 259;
inline constexpr std::uint32_t CHILD_NOT_CREATED = 0xFFFFFFFF;
inline constexpr unsigned WAIT_UNTIL_EXIT = 0xFFFFFFFF;

struct ChildOptions {
  unsigned timeout_ms = WAIT_UNTIL_EXIT;
  bool no_window = true;             // CREATE_NO_WINDOW and SW_HIDE
  bool inherit_std_handles = false;  // the caller's standard handles
  bool wait = true;                  // false: start it and return 0
  // NAME=value entries that make up the child's whole environment; empty:
  // the caller's environment.
  std::vector<std::string> environment;
};

// The child's exit code; 259 when it still runs at the time-out (it is left
// running); 0xFFFFFFFF when it could not be created. With wait false, 0
// once it started. Blocks: never on a window thread.
std::uint32_t run_child(std::string_view command_line, const ChildOptions& options);

// Runs the command line hidden and waits at most timeout_ms (the tray's
// runner).
std::uint32_t run_hidden(std::string_view command_line, unsigned timeout_ms);

// Makes LoadLibrary search the system folder only, so a DLL planted beside
// the program or in the current folder is never loaded. First thing every
// program does.
void restrict_dll_search();

}  // namespace qw
