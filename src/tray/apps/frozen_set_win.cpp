#include "tray/apps/frozen_set_win.hpp"

#include <algorithm>
#include <mutex>
#include <string>

#include "core/domain/frozen_file.hpp"
#include "core/domain/state_files_win.hpp"
#include "core/support/file_io.hpp"
#include "core/support/handles_win.hpp"
#include "core/support/mutex.hpp"
#include "core/support/process_open_win.hpp"
#include "tray/apps/native_calls_win.hpp"
#include "tray/base/tray_log_win.hpp"

namespace qw {
namespace {

// Suspending and resuming, waiting to see whether it ended, and its
// creation time.
constexpr DWORD HELD_ACCESS =
    PROCESS_SUSPEND_RESUME | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION;

FreezeCalls<ScopedHandle> native_freeze_calls() {
  return {
      [](const ScopedHandle& process) {
        const auto suspend = native_process_calls().suspend;
        return suspend != nullptr && suspend(process.get()) == NT_SUCCESS_STATUS;
      },
      [](const ScopedHandle& process) {
        // A process that ended meanwhile is simply passed over.
        if (const auto resume = native_process_calls().resume) resume(process.get());
      },
  };
}

struct Registry {
  // Guards set, the file and the list; held across the suspend and resume
  // calls so that two threads never act on one process at once.
  Mutex lock;
  FrozenSet<ScopedHandle> set{native_freeze_calls()};
  // Processes left unfrozen because the file could not be written, each
  // logged once; the latest few.
  std::vector<ProcessKey> unrecorded;
};

constexpr std::size_t UNRECORDED_KEPT = 64;

Registry& registry() {
  // Never destroyed: workers may use it until the process ends.
  static Registry& one = *new Registry;
  return one;
}

const NativePath& frozen_file_path() {
  static const NativePath path = child_path(exe_dir(), FROZEN_FILE);
  return path;
}

// Under the lock. An empty registry leaves no file behind. True when the
// file holds the records.
bool save(const std::vector<FrozenRecord>& records) {
  if (records.empty()) {
    ::DeleteFileW(frozen_file_path().c_str());
    return true;
  }
  return write_file_whole(frozen_file_path(), format_frozen_file(records));
}

// Under the lock: "[guard] pid {pid} not frozen: frozen-pids.txt cannot be
// written", once per process.
void note_unrecorded(Registry& r, const ProcessKey& key) {
  if (std::find(r.unrecorded.begin(), r.unrecorded.end(), key) != r.unrecorded.end()) return;
  if (r.unrecorded.size() == UNRECORDED_KEPT) r.unrecorded.erase(r.unrecorded.begin());
  r.unrecorded.push_back(key);
  tray_log("[guard] pid " + std::to_string(key.pid) + " not frozen: " + FROZEN_FILE +
           " cannot be written (a frozen app would stay frozen for good if the tray ended)");
}

ScopedHandle duplicate(HANDLE confirmed) {
  HANDLE copy = nullptr;
  const HANDLE self = ::GetCurrentProcess();
  if (!::DuplicateHandle(self, confirmed, self, &copy, HELD_ACCESS, FALSE, 0)) return {};
  return ScopedHandle(copy);
}

bool ended(const ScopedHandle& process) {
  return ::WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
}

std::optional<std::uint64_t> created_of(const ScopedHandle& process) {
  return process_creation_time(process.get());
}

}  // namespace

void take_back_frozen_processes() {
  Registry& r = registry();
  std::lock_guard<Mutex> hold(r.lock);
  // Bytes, not text: a damaged line loses its own process, not every one.
  const std::optional<std::string> text = read_file_bytes(frozen_file_path(), ID_LIST_FILE_CAP);
  if (!text) return;
  std::vector<FrozenRecord> records = parse_frozen_file(*text);
  // Written down before the suspends, each owing one resume more: a tray
  // that ends in between leaves at worst one resume too many. Not written,
  // no suspend is added that nothing would know to undo.
  const bool recorded = save(with_one_more_resume(records));
  for (const FrozenRecord& record : records) {
    const ProcessKey key{record.pid, record.created};
    ScopedHandle process = open_listed_process(key.pid, key.created, HELD_ACCESS);
    if (!process || ended(process)) continue;
    r.set.adopt(key, std::move(process), record.resumes, recorded);
    tray_log("[guard] pid " + std::to_string(key.pid) +
             " was left frozen by an earlier run \u2014 held until tunnel is verified");
  }
  save(r.set.records());
}

Hold frozen_hold(const ProcessKey& key) {
  Registry& r = registry();
  std::lock_guard<Mutex> hold(r.lock);
  return r.set.hold_of(key);
}

FreezeResult freeze_process(const ProcessKey& key, Hold hold_kind, HANDLE confirmed,
                            bool descendant) {
  Registry& r = registry();
  std::lock_guard<Mutex> hold(r.lock);
  if (r.set.hold_of(key) != Hold::None) {
    r.set.freeze(key, hold_kind, {});
    return FreezeResult::Held;
  }
  // Written down before it is suspended: a tray that ends in between leaves
  // at worst a process to resume that never was suspended. Not written, it
  // is not suspended at all.
  std::vector<FrozenRecord> records = r.set.records();
  records.push_back({key.pid, key.created, 1});
  if (!save(records)) {
    note_unrecorded(r, key);
    return FreezeResult::Unrecorded;
  }
  const bool frozen =
      r.set.freeze(key, hold_kind, [confirmed] { return duplicate(confirmed); }, descendant);
  if (frozen) tray_log("suspended pid " + std::to_string(key.pid) + " until tunnel is verified");
  r.set.refresh_created(created_of);
  save(r.set.records());
  return frozen ? FreezeResult::Held : FreezeResult::Failed;
}

bool thaw_process(const ProcessKey& key, const std::atomic<bool>* kept_by) {
  Registry& r = registry();
  std::lock_guard<Mutex> hold(r.lock);
  if (kept_by != nullptr && kept_by->load()) return false;
  if (!r.set.thaw(key)) return false;
  tray_log("resumed pid " + std::to_string(key.pid));
  save(r.set.records());
  return true;
}

ThawedCount thaw_all_frozen(const std::atomic<bool>* kept_by) {
  Registry& r = registry();
  std::lock_guard<Mutex> hold(r.lock);
  if (kept_by != nullptr && kept_by->load()) return {};
  const std::size_t apps = r.set.apps();
  const std::vector<ProcessKey> thawed = r.set.thaw_all();
  for (const ProcessKey& key : thawed) tray_log("resumed pid " + std::to_string(key.pid));
  if (!thawed.empty()) save({});
  return {thawed.size(), apps};
}

std::size_t frozen_count(Hold kind) {
  Registry& r = registry();
  std::lock_guard<Mutex> hold(r.lock);
  return r.set.count(kind);
}

void forget_ended_frozen() {
  Registry& r = registry();
  std::lock_guard<Mutex> hold(r.lock);
  if (r.set.size() == 0) return;
  const bool forgot = r.set.forget(ended) != 0;
  if (r.set.refresh_created(created_of) || forgot) save(r.set.records());
}

}  // namespace qw
