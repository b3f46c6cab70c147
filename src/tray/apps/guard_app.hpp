// A matched app as a guard pass sees it.
#pragma once

#include <optional>

#include "tray/apps/frozen_set.hpp"
#include "tray/apps/hold.hpp"

namespace qw {

// A matched app of this pass, or a descendant of one, with what the frozen
// registry holds of it. An unclassified one (a node.exe whose command line
// only the process query can tell, and it has not yet, or a descendant of
// one) shares a matched app's fate, but is frozen where a matched app would
// be closed: it may be any node.exe.
struct GuardApp {
  ProcessKey key;
  Hold hold = Hold::None;
  bool classified = true;
  bool descendant = false;
  // A descendant shares its app's fate: the app's hold while the app is
  // listed (a child it started while held is held with it at once), its
  // own once the app ended.
  std::optional<Hold> app_hold;
};

}  // namespace qw
