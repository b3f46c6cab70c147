#include "tray/apps/process_tree.hpp"

#include <algorithm>

#include "core/domain/suite_names.hpp"
#include "core/support/process_entry.hpp"

namespace qw {
namespace {

bool time_set(std::uint64_t created) { return created != 0 && created != CREATION_NOT_SET; }

bool is_app(const std::vector<ProcessKey>& apps, const ProcessKey& key) {
  return std::find(apps.begin(), apps.end(), key) != apps.end();
}

// The listed process that held the child's parent id when the child was
// created: of those with that id, the latest created no later than the
// child. -1 when none.
std::ptrdiff_t listed_parent(const std::vector<TreeEntry>& listed, const TreeEntry& child) {
  std::ptrdiff_t found = -1;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const ProcessKey& key = listed[i].key;
    if (key.pid != child.parent || !time_set(key.created) || key.created > child.key.created) {
      continue;
    }
    if (found < 0 || key.created > listed[static_cast<std::size_t>(found)].key.created) {
      found = static_cast<std::ptrdiff_t>(i);
    }
  }
  return found;
}

}  // namespace

bool never_linked(std::u16string_view image, std::uint32_t pid, std::uint32_t parent,
                  std::uint32_t own_pid) {
  if (pid == own_pid || parent == own_pid) return true;
  for (const char* name : {TRAY_FILE, WATCHER_FILE, SETUP_FILE, TUNNEL_IMAGE}) {
    if (image_is(image, name)) return true;
  }
  return false;
}

const DescendantLinks::Link* DescendantLinks::find(const ProcessKey& key) const {
  for (const Link& link : links_) {
    if (link.key == key) return &link;
  }
  return nullptr;
}

std::optional<ProcessKey> DescendantLinks::ended_parent_app(const TreeEntry& child) const {
  // An ended parent stands for children created while it still ran, as far
  // as the lists around its end can tell.
  for (const Link& link : links_) {
    if (link.gone_at != 0 && link.key.pid == child.parent &&
        link.key.created <= child.key.created && child.key.created <= link.gone_at &&
        link.gone_at - link.seen_at <= ENDED_PARENT_GAP) {
      return link.app;
    }
  }
  return std::nullopt;
}

std::vector<std::optional<ProcessKey>> DescendantLinks::known_apps(
    const std::vector<TreeEntry>& listed, const std::vector<ProcessKey>& apps) const {
  std::vector<std::optional<ProcessKey>> app_of(listed.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const TreeEntry& entry = listed[i];
    if (entry.excluded) continue;
    if (is_app(apps, entry.key)) {
      app_of[i] = entry.key;
    } else if (const Link* link = find(entry.key); link != nullptr && !(link->app == link->key)) {
      app_of[i] = link->app;  // an app no longer matched heads no tree
    }
  }
  return app_of;
}

void DescendantLinks::link_children(const std::vector<TreeEntry>& listed,
                                    std::vector<std::optional<ProcessKey>>& app_of) const {
  // Links only grow, so this ends however the parent ids loop. Only a
  // process whose parent id is one of the linked (or an ended link's) is
  // looked at closely: most of a list is no app's.
  for (bool grew = true; grew;) {
    grew = false;
    std::vector<std::uint32_t> parents;
    for (std::size_t i = 0; i < listed.size(); ++i) {
      if (app_of[i]) parents.push_back(listed[i].key.pid);
    }
    for (const Link& link : links_) {
      if (link.gone_at != 0) parents.push_back(link.key.pid);
    }
    std::sort(parents.begin(), parents.end());
    for (std::size_t i = 0; i < listed.size(); ++i) {
      const TreeEntry& entry = listed[i];
      if (app_of[i] || entry.excluded || !time_set(entry.key.created) ||
          entry.parent == entry.key.pid ||
          !std::binary_search(parents.begin(), parents.end(), entry.parent)) {
        continue;
      }
      const std::ptrdiff_t parent = listed_parent(listed, entry);
      const std::optional<ProcessKey> app =
          parent >= 0 ? app_of[static_cast<std::size_t>(parent)] : ended_parent_app(entry);
      // No process heads a tree it is in (bad data: an ended app's id
      // listed again as its own grandchild).
      if (app && !(*app == entry.key)) {
        app_of[i] = app;
        grew = true;
      }
    }
  }
}

void DescendantLinks::remember(const std::vector<TreeEntry>& listed,
                               const std::vector<std::optional<ProcessKey>>& app_of,
                               std::uint64_t now) {
  std::vector<Link> next;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (app_of[i]) next.push_back({listed[i].key, *app_of[i], now, 0});
  }
  for (Link& link : links_) {
    // Still listed: linked again above, or no longer linked at all.
    const bool listed_now = std::any_of(listed.begin(), listed.end(),
                                        [&](const TreeEntry& e) { return e.key == link.key; });
    if (listed_now) continue;
    if (link.gone_at == 0) link.gone_at = now;
    if (now - link.gone_at <= ENDED_LINK_KEPT) next.push_back(link);
  }
  links_ = std::move(next);
}

void DescendantLinks::forget_trees(const std::vector<ProcessKey>& heads) {
  if (heads.empty()) return;
  links_.erase(std::remove_if(links_.begin(), links_.end(),
                              [&](const Link& link) { return is_app(heads, link.app); }),
               links_.end());
}

std::vector<Descendant> DescendantLinks::update(const std::vector<TreeEntry>& listed,
                                                const std::vector<ProcessKey>& apps,
                                                std::uint64_t now) {
  std::vector<std::optional<ProcessKey>> app_of = known_apps(listed, apps);
  link_children(listed, app_of);
  remember(listed, app_of, now);
  std::vector<Descendant> descendants;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (app_of[i] && !is_app(apps, listed[i].key)) {
      descendants.push_back({listed[i].key, *app_of[i], listed[i].parent});
    }
  }
  return descendants;
}

}  // namespace qw
