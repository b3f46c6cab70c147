// Starts the command line held in QW_LAB_COMMAND_LINE exactly as written
// (wine would re-quote its own arguments), waits for it and passes its exit
// code on. The child inherits the standard handles. A code other than 0 is
// also said on standard error ("launch: exit code N"), after the child's own
// output, so that launch.exe never ends silently with an error: a silent
// exit 1 at once is Wine's failure to start it (lab/wine_faults.py).
//
// With QW_LAB_LAUNCH_ON=<file> it first writes <file>.armed and then waits
// until <file> exists (lab.armed): a scenario can so have a program appear
// at a moment of its choosing, without waiting for Wine to start a process.
//
// With QW_LAB_LOCKED=<access>, a number, the child is created with a DACL
// that grants everyone only that access to the process, from its first
// moment: to a normal program of the same user it looks as an elevated one
// does (0x101000, PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE) or one
// whose memory it may not read (without PROCESS_VM_READ). Its command line
// goes into heartbeat\<pid>.cmdline at once, as a fake app writes it once
// started: the fake process query reads it there, and a real one sees the
// command line from the start too, even of a process frozen before its
// first instruction.
#include <aclapi.h>

#include <cstdlib>

#include <string>

#include "core/support/handles_win.hpp"
#include "fake_support.hpp"

namespace {

std::wstring take_variable(const wchar_t* name) {
  DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  SetEnvironmentVariableW(name, nullptr);
  return value;
}

// A DACL of one entry: everyone gets access. Lives as long as the program.
SECURITY_ATTRIBUTES* locked_attributes(DWORD access) {
  static SECURITY_DESCRIPTOR sd;
  static SECURITY_ATTRIBUTES sa{sizeof sa, &sd, FALSE};
  static PACL acl = nullptr;
  EXPLICIT_ACCESSW entry{};
  entry.grfAccessPermissions = access;
  entry.grfAccessMode = SET_ACCESS;
  entry.grfInheritance = NO_INHERITANCE;
  entry.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
  entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  entry.Trustee.ptstrName = const_cast<wchar_t*>(L"EVERYONE");
  if (SetEntriesInAclW(1, &entry, nullptr, &acl) != ERROR_SUCCESS) return nullptr;
  InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE);
  return &sa;
}

std::optional<qw::lab::Started> start_locked(const std::wstring& line, DWORD access) {
  SECURITY_ATTRIBUTES* attributes = locked_attributes(access);
  if (attributes == nullptr) return std::nullopt;
  std::wstring buffer = line;
  buffer.push_back(L'\0');
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, buffer.data(), attributes, nullptr, TRUE, 0, nullptr, nullptr, &si,
                      &pi)) {
    return std::nullopt;
  }
  CloseHandle(pi.hThread);
  qw::lab::write_file(qw::lab::lab_folder() + L"heartbeat\\" + std::to_wstring(pi.dwProcessId) + L".cmdline",
                      qw::lab::to_utf8(line));
  return qw::lab::Started{pi.hProcess, pi.dwProcessId};
}

}  // namespace

int wmain() {
  const std::wstring line = take_variable(L"QW_LAB_COMMAND_LINE");
  if (line.empty()) {
    qw::lab::print_err("launch: QW_LAB_COMMAND_LINE is not set\n");
    return 2;
  }
  const std::wstring trigger = take_variable(L"QW_LAB_LAUNCH_ON");
  if (!trigger.empty()) qw::lab::wait_for_trigger(trigger);
  const std::wstring locked = take_variable(L"QW_LAB_LOCKED");
  const auto started = locked.empty()
                           ? qw::lab::start_process(line, 0, TRUE)
                           : start_locked(line, static_cast<DWORD>(std::wcstoul(locked.c_str(), nullptr, 0)));
  if (!started) {
    qw::lab::print_err("launch: the process could not be created (error " +
                       std::to_string(GetLastError()) + ")\n");
    return 0xFF;
  }
  qw::ScopedHandle process(started->process);
  WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 0xFFFFFFFF;
  if (!GetExitCodeProcess(process.get(), &code)) {
    qw::lab::print_err("launch: the exit code could not be read (error " +
                       std::to_string(GetLastError()) + ")\n");
    return 0xFF;
  }
  if (code != 0) qw::lab::print_err("launch: exit code " + std::to_string(code) + "\n");
  return static_cast<int>(code);
}
