/*
 * Keeps one set of suspended process handles and a phase that says whether it may grow or be
 * emptied. A session begins as Verifying, takes in processes while Verifying or Failed, and
 * finishes either Verified, which resumes and empties it, or Failed, which keeps the handles. A
 * later reset pass closes what is left and sets None. Handles and phase change under the session's
 * lock; two functions glance at the phase before taking it.
 */
#include "core/mutex.hpp"
#include "tray/guard/freeze_session_win.hpp"

#include <algorithm>

namespace qw {
namespace {

bool holds(const FrozenProcesses& held, std::uint32_t pid) {
  // A held handle keeps its process's id from being given to another.
  return std::any_of(held.begin(), held.end(), [pid](const win::ScopedHandle& process) {
    return ::GetProcessId(process.get()) == pid;
  });
}

}  // namespace

FreezeSession& freeze_session() {
  // Never destroyed: workers may use it until the process ends.
  static FreezeSession& session = *new FreezeSession;
  return session;
}

FreezePhase begin_freeze_session(FreezeSession& session) {
  std::lock_guard<Mutex> hold(session.lock);
  // What is already held stays, so handles kept by a Failed session pass on to the new one; the
  // returned phase is what cancel_freeze_session puts back.
  return session.phase.exchange(FreezePhase::Verifying);
}

void cancel_freeze_session(FreezeSession& session, FreezePhase previous) {
  std::lock_guard<Mutex> hold(session.lock);
  session.phase.store(previous);
}

bool freeze_into_session(FreezeSession& session, const std::vector<std::uint32_t>& ids) {
  std::lock_guard<Mutex> hold(session.lock);
  const FreezePhase phase = session.phase.load();
  if (phase != FreezePhase::Verifying && phase != FreezePhase::Failed) return false;
  std::vector<std::uint32_t> fresh;
  for (const std::uint32_t pid : ids) {
    if (!holds(session.held, pid)) fresh.push_back(pid);
  }
  // Windows counts suspensions, so ids already held were left out above: a second suspend would
  // need a second resume.
  FrozenProcesses frozen = suspend_processes(fresh);
  for (win::ScopedHandle& process : frozen) session.held.push_back(std::move(process));
  return true;
}

std::vector<std::uint32_t> held_ids(FreezeSession& session) {
  std::lock_guard<Mutex> hold(session.lock);
  return frozen_ids(session.held);
}

std::vector<std::uint32_t> drop_frozen(FreezeSession& session, std::vector<std::uint32_t> ids) {
  if (session.phase.load() == FreezePhase::None) return ids;
  std::lock_guard<Mutex> hold(session.lock);
  std::erase_if(ids, [&](std::uint32_t pid) { return holds(session.held, pid); });
  return ids;
}

std::size_t finish_freeze_session(FreezeSession& session, bool verified) {
  std::lock_guard<Mutex> hold(session.lock);
  // Counted first, because a verified finish empties held.
  const std::size_t count = session.held.size();
  if (verified) {
    resume_processes(std::move(session.held));
    session.held.clear();
  }
  session.phase.store(verified ? FreezePhase::Verified : FreezePhase::Failed);
  return count;
}

void end_finished_freeze_session(FreezeSession& session) {
  // Every reset pass comes here; nearly always there is nothing to end.
  if (session.phase.load() == FreezePhase::None) return;
  std::lock_guard<Mutex> hold(session.lock);
  // Asked again under the lock: a new session may have begun since the look above, and its handles
  // must stay.
  if (session.phase.load() == FreezePhase::Verifying) return;
  session.held.clear();
  session.phase.store(FreezePhase::None);
}

}  // namespace qw
