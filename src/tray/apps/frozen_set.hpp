// The one registry of frozen processes: the guard's, the auto-enable's and
// the tuning run's together. A process is suspended at most once and resumed
// exactly once, whoever asks; one taken back from an earlier run is suspended
// once more and resumed as often as the runs before it owed, and once more;
// the handle it was confirmed on is the one it is acted on. Every entry holds its process's handle, so its id names no other
// process while it is held: entries are found by id, and the creation time
// (kept for the next tray) follows the latest one seen. Handle and the two
// calls are parameters, so the counts are tested on any platform. Not
// thread-safe by itself: its owner holds a lock.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/domain/frozen_file.hpp"
#include "tray/apps/hold.hpp"

namespace qw {

struct ProcessKey {
  std::uint32_t pid = 0;
  std::uint64_t created = 0;  // the id and the creation time name one process
  bool operator==(const ProcessKey&) const = default;
};

// What a freeze came to: held, not held (it could not be suspended), or not
// even tried because it could not be written down first.
enum class FreezeResult : std::uint8_t { Held, Failed, Unrecorded };

// What a thaw of every held process let go: every process, and of them the
// apps (a descendant of one is no app of its own).
struct ThawedCount {
  std::size_t processes = 0;
  std::size_t apps = 0;
};

template <typename Handle>
struct FreezeCalls {
  std::function<bool(const Handle&)> suspend;  // true when frozen
  std::function<void(const Handle&)> resume;
};

template <typename Handle>
class FrozenSet {
 public:
  struct Entry {
    ProcessKey key;
    Handle handle;
    Hold hold;
    unsigned resumes = 1;  // resume calls that bring it back to running
    bool descendant = false;  // in an app's tree, frozen with it
  };

  explicit FrozenSet(FreezeCalls<Handle> calls) : calls_(std::move(calls)) {}

  Hold hold_of(const ProcessKey& key) const {
    const Entry* entry = find(key);
    return entry != nullptr ? entry->hold : Hold::None;
  }

  // Freezes the process unless it is held already; a held one keeps the
  // stronger of the two holds. handle_for() gives the handle to suspend it
  // on, asked only when it is new. True when it is held afterwards.
  bool freeze(const ProcessKey& key, Hold hold, const std::function<Handle()>& handle_for,
              bool descendant = false) {
    if (Entry* entry = find(key)) {
      entry->key.created = key.created;
      if (hold == Hold::UntilVerified) entry->hold = hold;
      return true;
    }
    Handle handle = handle_for();
    if (!calls_.suspend(handle)) return false;
    entries_.push_back({key, std::move(handle), hold, 1, descendant});
    return true;
  }

  // A process that an earlier run listed as frozen, owing resumes_owed: held
  // until verified. That run may have ended before its suspend or after its
  // resume, so it is suspended once more (unless the resume that owes could
  // not be written down: suspend_again false) and then owes one resume
  // more; a resume of a process that is not suspended does nothing.
  void adopt(const ProcessKey& key, Handle handle, unsigned resumes_owed, bool suspend_again = true) {
    if (find(key) != nullptr) return;
    const unsigned owed = std::clamp(resumes_owed, 1u, MAX_RESUMES_OWED);
    const bool suspended = suspend_again && owed < MAX_RESUMES_OWED && calls_.suspend(handle);
    entries_.push_back({key, std::move(handle), Hold::UntilVerified, owed + (suspended ? 1u : 0u)});
  }

  // Resumes one held process and forgets it. False when it was not held.
  bool thaw(const ProcessKey& key) {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const Entry& e) { return e.key.pid == key.pid; });
    if (it == entries_.end()) return false;
    Entry entry = std::move(*it);
    entries_.erase(it);
    resume(entry);
    return true;
  }

  // Resumes every held process; the keys of those resumed.
  std::vector<ProcessKey> thaw_all() {
    std::vector<Entry> all = std::move(entries_);
    entries_.clear();
    std::vector<ProcessKey> keys;
    for (const Entry& entry : all) {
      resume(entry);
      keys.push_back(entry.key);
    }
    return keys;
  }

  // Takes each held process's creation time from its handle: Wine lists a
  // process it is still creating with a time not yet set, and the next tray
  // takes back only a process whose time matches the recorded one. True
  // when any changed.
  bool refresh_created(const std::function<std::optional<std::uint64_t>(const Handle&)>& created_of) {
    bool changed = false;
    for (Entry& entry : entries_) {
      const std::optional<std::uint64_t> created = created_of(entry.handle);
      if (created && *created != entry.key.created) {
        entry.key.created = *created;
        changed = true;
      }
    }
    return changed;
  }

  // Drops the processes that ended (nothing to resume); how many.
  std::size_t forget(const std::function<bool(const Handle&)>& ended) {
    const std::size_t before = entries_.size();
    std::erase_if(entries_, [&](const Entry& e) { return ended(e.handle); });
    return before - entries_.size();
  }

  std::size_t count(Hold hold) const {
    return static_cast<std::size_t>(std::count_if(
        entries_.begin(), entries_.end(), [hold](const Entry& e) { return e.hold == hold; }));
  }
  std::size_t size() const { return entries_.size(); }
  // The held processes that are apps, not descendants of one.
  std::size_t apps() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.descendant; }));
  }
  std::vector<ProcessKey> keys() const {
    std::vector<ProcessKey> keys;
    for (const Entry& entry : entries_) keys.push_back(entry.key);
    return keys;
  }
  // What frozen-pids.txt holds of the set.
  std::vector<FrozenRecord> records() const {
    std::vector<FrozenRecord> records;
    for (const Entry& entry : entries_) records.push_back({entry.key.pid, entry.key.created, entry.resumes});
    return records;
  }

 private:
  void resume(const Entry& entry) {
    for (unsigned i = 0; i < entry.resumes; ++i) calls_.resume(entry.handle);
  }
  Entry* find(const ProcessKey& key) {
    for (Entry& entry : entries_) {
      if (entry.key.pid == key.pid) return &entry;
    }
    return nullptr;
  }
  const Entry* find(const ProcessKey& key) const {
    return const_cast<FrozenSet*>(this)->find(key);
  }

  FreezeCalls<Handle> calls_;
  std::vector<Entry> entries_;
};

}  // namespace qw
