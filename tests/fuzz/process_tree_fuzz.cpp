// Linking descendants over lists of hostile shape: ids reused, parent ids
// that loop, creation times unset or out of order, apps that come and go.
// Oracle: on a first list, a naive closure of its own; on every list, what
// is returned is listed once, never an app nor excluded, and a process
// linked on the list before and listed again the same is linked again,
// unless the tree it was in was forgotten since.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "fuzz_support.hpp"
#include "tray/apps/process_tree.hpp"

namespace {

using qw::ProcessKey;
using qw::TreeEntry;
using Key = std::pair<std::uint32_t, std::uint64_t>;

Key key_of(const ProcessKey& key) { return {key.pid, key.created}; }

bool time_set(std::uint64_t t) { return t != 0 && t != qw::CREATION_NOT_SET; }

std::set<Key> reference_closure(const std::vector<TreeEntry>& listed, const std::set<Key>& apps) {
  std::set<Key> linked;
  for (const TreeEntry& e : listed) {
    if (!e.excluded && apps.count(key_of(e.key)) != 0) linked.insert(key_of(e.key));
  }
  for (bool grew = true; grew;) {
    grew = false;
    for (const TreeEntry& e : listed) {
      if (e.excluded || linked.count(key_of(e.key)) != 0 || !time_set(e.key.created) ||
          e.parent == e.key.pid) {
        continue;
      }
      const TreeEntry* parent = nullptr;
      for (const TreeEntry& p : listed) {
        if (p.key.pid == e.parent && time_set(p.key.created) && p.key.created <= e.key.created &&
            (parent == nullptr || p.key.created > parent->key.created)) {
          parent = &p;
        }
      }
      if (parent != nullptr && linked.count(key_of(parent->key)) != 0) {
        linked.insert(key_of(e.key));
        grew = true;
      }
    }
  }
  std::set<Key> descendants;
  for (const Key& k : linked) {
    if (apps.count(k) == 0) descendants.insert(k);
  }
  return descendants;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  qw::DescendantLinks links;
  std::set<Key> before;  // linked on the list before
  std::uint64_t now = 1000;
  for (int pass = 0; pass < 6 && in.remaining_bytes() > 0; ++pass) {
    std::vector<TreeEntry> listed(in.ConsumeIntegralInRange<std::size_t>(0, 24));
    std::set<Key> apps;
    for (TreeEntry& e : listed) {
      e.key.pid = in.ConsumeIntegralInRange<std::uint32_t>(0, 12);
      e.parent = in.ConsumeIntegralInRange<std::uint32_t>(0, 12);
      e.key.created = in.ConsumeBool() ? qw::CREATION_NOT_SET : in.ConsumeIntegralInRange<std::uint64_t>(0, 40);
      e.excluded = in.ConsumeIntegralInRange<int>(0, 7) == 0;
      if (in.ConsumeIntegralInRange<int>(0, 5) == 0) apps.insert(key_of(e.key));
    }
    // One process is listed twice only as itself: the same parent, and
    // excluded or not alike.
    for (TreeEntry& e : listed) {
      e = *std::find_if(listed.begin(), listed.end(),
                        [&](const TreeEntry& o) { return key_of(o.key) == key_of(e.key); });
    }
    now += in.ConsumeIntegralInRange<std::uint64_t>(0, 2 * qw::ENDED_PARENT_GAP);
    std::vector<ProcessKey> app_keys;
    for (const Key& k : apps) app_keys.push_back({k.first, k.second});
    const std::vector<qw::Descendant> found = links.update(listed, app_keys, now);

    std::set<Key> returned;
    for (const qw::Descendant& d : found) {
      const Key k = key_of(d.key);
      QW_FUZZ_CHECK(returned.insert(k).second || std::count_if(listed.begin(), listed.end(), [&](const TreeEntry& e) { return key_of(e.key) == k; }) > 1);
      QW_FUZZ_CHECK(apps.count(k) == 0);
      QW_FUZZ_CHECK(std::any_of(listed.begin(), listed.end(), [&](const TreeEntry& e) {
        return key_of(e.key) == k && !e.excluded;
      }));
    }
    if (pass == 0) QW_FUZZ_CHECK(returned == reference_closure(listed, apps));
    for (const TreeEntry& e : listed) {
      const Key k = key_of(e.key);
      if (before.count(k) != 0 && apps.count(k) == 0 && !e.excluded) {
        QW_FUZZ_CHECK(returned.count(k) != 0);
      }
    }
    before = returned;
    // Now and then some heads turn out no apps: their trees are forgotten.
    std::vector<ProcessKey> heads;
    if (in.ConsumeIntegralInRange<int>(0, 3) == 0) {
      for (const Key& k : apps) {
        if (in.ConsumeBool()) heads.push_back({k.first, k.second});
      }
    }
    links.forget_trees(heads);
    for (const qw::Descendant& d : found) {
      const bool forgotten = std::any_of(heads.begin(), heads.end(), [&](const ProcessKey& h) {
        return key_of(h) == key_of(d.app);
      });
      if (forgotten) before.erase(key_of(d.key));
    }
  }
  return 0;
}
