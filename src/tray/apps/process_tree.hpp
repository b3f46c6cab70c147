// The matched apps' descendants: every process an app started, and what
// those started, linked by the parent id each process was listed with. A
// child is linked to a parent only when it was created no earlier than the
// parent (ids are reused, so an older process naming that id had another
// parent), and a link is remembered by id and creation time, so a child stays
// linked after its parent ended. Pure: the lists come in as records.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tray/apps/frozen_set.hpp"

namespace qw {

// Wine lists a process it is still creating with this creation time.
inline constexpr std::uint64_t CREATION_NOT_SET = 0x5555555555555555ULL;
// A parent that ended is still a child's parent for children created before
// the first list that no longer showed it, if the list before that showed
// it: across a longer gap in the lists (none are read while verified on) its
// id may have named another process in between (100 ns units: 2 s).
inline constexpr std::uint64_t ENDED_PARENT_GAP = 20'000'000ULL;
// How long an ended process's link is kept for children listed late (10 s).
inline constexpr std::uint64_t ENDED_LINK_KEPT = 100'000'000ULL;

// One process of a list, as linking sees it.
struct TreeEntry {
  ProcessKey key;
  std::uint32_t parent = 0;
  // Never a descendant, nor a link to one (the suite's own programs, the
  // tunnel, the tray and what it runs itself).
  bool excluded = false;
};

// A listed descendant and the matched app whose tree it is in (the nearest
// matched ancestor).
struct Descendant {
  ProcessKey key;
  ProcessKey app;
  std::uint32_t parent = 0;
};

// The suite's programs (vidiz-ovuv.exe, quillon-watch.exe,
// quillon-watch-setup.exe), the tunnel (sing-box.exe), the tray itself
// and every process it started (whose parent is the tray): never linked.
bool never_linked(std::u16string_view image, std::uint32_t pid, std::uint32_t parent,
                  std::uint32_t own_pid);

class DescendantLinks {
 public:
  // Links one list, taken at now (100 ns units), to this pass's matched apps
  // and returns the listed descendants, in list order, none of them an app.
  std::vector<Descendant> update(const std::vector<TreeEntry>& listed,
                                 const std::vector<ProcessKey>& apps, std::uint64_t now);
  // Forgets the trees these processes head: each turned out no app (a
  // node.exe the process query does not list, one excluded since), so what
  // it started is no app's, or the tree of whichever app started it.
  void forget_trees(const std::vector<ProcessKey>& heads);

 private:
  struct Link {
    ProcessKey key;
    ProcessKey app;
    std::uint64_t seen_at = 0;  // the last list that showed it
    std::uint64_t gone_at = 0;  // the first list that did not; 0: still listed
  };
  const Link* find(const ProcessKey& key) const;
  // The app of a child whose parent ended, through that parent's link.
  std::optional<ProcessKey> ended_parent_app(const TreeEntry& child) const;
  // Each listed process's app as far as known before this list: an app is
  // its own, a process linked before keeps its app.
  std::vector<std::optional<ProcessKey>> known_apps(const std::vector<TreeEntry>& listed,
                                                    const std::vector<ProcessKey>& apps) const;
  // Links the children of linked processes, created no earlier than them.
  void link_children(const std::vector<TreeEntry>& listed,
                     std::vector<std::optional<ProcessKey>>& app_of) const;
  // Keeps this list's links, and an ended one's for a while.
  void remember(const std::vector<TreeEntry>& listed,
                const std::vector<std::optional<ProcessKey>>& app_of, std::uint64_t now);
  std::vector<Link> links_;
};

}  // namespace qw
