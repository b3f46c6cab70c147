#include "core/domain/process_thaw_win.hpp"

#include <windows.h>

#include <optional>
#include <string>

#include "core/domain/frozen_file.hpp"
#include "core/support/handles_win.hpp"
#include "core/support/process_open_win.hpp"

namespace qw {
namespace {

using ResumeCall = LONG(NTAPI*)(HANDLE);

// ntdll's undocumented NtResumeProcess, resolved at run time; null when
// missing.
ResumeCall resume_call() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return nullptr;
  return reinterpret_cast<ResumeCall>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtResumeProcess")));
}

}  // namespace

std::size_t thaw_recorded_processes(const NativePath& frozen_file) {
  const ResumeCall resume = resume_call();
  const std::optional<std::string> text = read_file_bytes(frozen_file, ID_LIST_FILE_CAP);
  if (resume == nullptr || !text) return 0;
  std::size_t thawed = 0;
  for (const FrozenRecord& record : parse_frozen_file(*text)) {
    // Only the process recorded: an id the system handed to another process
    // since is never touched.
    const ScopedHandle process = open_listed_process(record.pid, record.created, PROCESS_SUSPEND_RESUME);
    if (!process) continue;
    for (unsigned i = 0; i < record.resumes; ++i) resume(process.get());
    ++thawed;
  }
  return thawed;
}

}  // namespace qw
