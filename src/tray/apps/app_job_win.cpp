#include "tray/apps/app_job_win.hpp"

#include <cstddef>

#include "core/support/handles_win.hpp"

namespace qw {
namespace {

// Ids read from the job at most; more members than this are left to the list.
constexpr std::size_t MAX_MEMBERS = 1024;

HANDLE app_job() {
  // Made once, closed only as the tray ends: closing it ends nobody.
  static const ScopedHandle job = [] {
    ScopedHandle made(::CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    if (made) {
      ::SetInformationJobObject(made.get(), JobObjectExtendedLimitInformation, &limits,
                                sizeof limits);
    }
    return made;
  }();
  return job.get();
}

}  // namespace

bool join_app_job(HANDLE process) {
  // Joining the job it is in already changes nothing.
  const HANDLE job = app_job();
  return job != nullptr && ::AssignProcessToJobObject(job, process) != FALSE;
}

std::vector<std::uint32_t> app_job_members() {
  std::vector<std::uint32_t> ids;
  const HANDLE job = app_job();
  if (job == nullptr) return ids;
  // The record's two counts, then the ids: read out of a buffer of the ids'
  // own size, not through the record's one-element array.
  std::vector<ULONG_PTR> buffer(MAX_MEMBERS + 2);
  const auto bytes = static_cast<DWORD>(buffer.size() * sizeof(ULONG_PTR));
  if (!::QueryInformationJobObject(job, JobObjectBasicProcessIdList, buffer.data(), bytes,
                                   nullptr) &&
      ::GetLastError() != ERROR_MORE_DATA) {
    return ids;
  }
  const auto* list = reinterpret_cast<const JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
  const std::size_t listed = list->NumberOfProcessIdsInList;
  const ULONG_PTR* first = buffer.data() + offsetof(JOBOBJECT_BASIC_PROCESS_ID_LIST, ProcessIdList) /
                                               sizeof(ULONG_PTR);
  for (std::size_t i = 0; i < listed && i < MAX_MEMBERS; ++i) {
    ids.push_back(static_cast<std::uint32_t>(first[i]));
  }
  return ids;
}

}  // namespace qw
