// The guarded apps' processes of this session, each examined once:
// its verdict (a matched app or not) is kept by id and creation time until
// the process ends, so a pass reads the command line of a new node.exe only,
// and an id the system hands to a new process is a new process. Handle is a
// parameter (the Windows side keeps the handle each process was confirmed
// on), so the cache is tested on any platform.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "core/support/process_entry.hpp"
#include "tray/apps/frozen_set.hpp"
#include "tray/apps/matched_apps.hpp"

namespace qw {

enum class AppVerdict : std::uint8_t {
  Matched,
  NotMatched,
  // Its command line could not be read yet (a process that is still
  // starting); read again on the next passes.
  Pending,
  // Its command line cannot be read (access denied: an elevated node.exe,
  // or one still without one after PENDING_READS); only the background
  // process query can tell, and until it has, it shares a matched app's fate.
  Unreadable,
};

// Passes a node.exe stays Pending before it counts as unreadable (10 s): a
// process Wine is still starting has no parameters to read, and on a busy
// machine that lasted over 2 s. One that denies reading is unreadable at
// once.
inline constexpr unsigned PENDING_READS = 100;

template <typename Handle>
struct TrackedProcess {
  ProcessKey key;
  MatchedImage image = MatchedImage::Other;
  AppVerdict verdict = AppVerdict::Pending;
  Handle handle{};
  unsigned reads = 0;  // examinations so far
  // It denies even closing and freezing (an elevated process).
  bool out_of_reach = false;
};

template <typename Handle>
class AppTracker {
 public:
  using Tracked = TrackedProcess<Handle>;
  // Examines a process: sets its verdict, and its handle when it is kept.
  using Examine = std::function<void(Tracked&)>;

  // Brings the cache in line with one pass's process list: gone processes
  // (and ids now naming another process) are dropped, new processes of a
  // guarded image and pending ones examined. own_pid is never tracked.
  void sync(const std::vector<ProcessEntry>& entries, std::uint32_t own_pid,
            const Examine& examine) {
    std::vector<Tracked> next;
    for (const ProcessEntry& entry : entries) {
      const MatchedImage image = image_of(entry.image);
      if (image == MatchedImage::Other || entry.pid == own_pid) continue;
      const ProcessKey key{entry.pid, entry.created};
      Tracked* known = find(key);
      Tracked tracked = known != nullptr ? std::move(*known) : Tracked{key, image};
      // Held open, its id is its own: a creation time that changed was one
      // the system had not set yet.
      tracked.key.created = entry.created;
      if (known == nullptr || tracked.verdict == AppVerdict::Pending) {
        ++tracked.reads;
        examine(tracked);
        if (tracked.verdict == AppVerdict::Pending && tracked.reads >= PENDING_READS) {
          tracked.verdict = AppVerdict::Unreadable;
        }
      }
      next.push_back(std::move(tracked));
    }
    tracked_ = std::move(next);
  }

  // The exclusions changed: every process matched by its command line is
  // examined again.
  void forget_marked_verdicts() {
    std::erase_if(tracked_, [](const Tracked& t) { return t.image == MatchedImage::Marked; });
  }

  // The list changed: every process is examined again.
  void set_guarded_apps(GuardedApps apps) {
    if (apps.apps == apps_.apps) return;
    apps_ = std::move(apps);
    tracked_.clear();
  }
  const GuardedApps& guarded_apps() const { return apps_; }

  const std::vector<Tracked>& tracked() const { return tracked_; }
  std::vector<Tracked>& tracked() { return tracked_; }

  bool any_unreadable() const {
    for (const Tracked& t : tracked_) {
      if (t.verdict == AppVerdict::Unreadable) return true;
    }
    return false;
  }

 private:
  MatchedImage image_of(std::u16string_view image) const { return classify_image(apps_, image); }
  // The same id with the same creation time, or the same id held open.
  Tracked* find(const ProcessKey& key) {
    for (Tracked& t : tracked_) {
      if (t.key.pid == key.pid && (t.key.created == key.created || static_cast<bool>(t.handle))) {
        return &t;
      }
    }
    return nullptr;
  }

  std::vector<Tracked> tracked_;
  GuardedApps apps_ = default_guarded_apps();
};

}  // namespace qw
