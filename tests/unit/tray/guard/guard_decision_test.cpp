// The guard's one decision: what a matched app must be for what the guard
// observes now. A table of the cases that matter, then the promise itself
// checked over every combination of state, choice, settings and hold.
#include "tray/guard/guard_decision.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qw {
namespace {

using R = ReadingKind;
using H = Hold;
using F = Fate;
using C = KeepClosedChoice;

// What the guard sees in a case, in the usual case's terms: an exit pinned,
// keep closed chosen, closing and the auto-enable both on.
struct Seen {
  bool intent_off = false;
  R reading = R::None;
  bool verifying = false;
  C choice = C::KeepClosed;
  bool close_while_off = true;
  bool auto_enable = true;
  bool pinned = true;
};

GuardView view(const Seen& seen) {
  GuardView v;
  v.intent_off = seen.intent_off;
  v.pinned = seen.pinned;
  v.reading = seen.reading;
  v.verifying = seen.verifying;
  v.choice = seen.choice;
  v.close_while_off = seen.close_while_off;
  v.auto_enable = seen.auto_enable;
  return v;
}

TEST(GuardDecision, Table) {
  const Seen off_both_off{
      .intent_off = true, .reading = R::Other, .close_while_off = false, .auto_enable = false};
  const struct {
    const char* name;
    GuardView v;
    H hold;
    F fate;
  } rows[] = {
      // Intent off: keep closed closes, allow freezes for the auto-enable.
      {"off, keep closed", view({.intent_off = true, .reading = R::Pinned}), H::None, F::Close},
      {"off, keep closed, frozen while unknown", view({.intent_off = true, .reading = R::None}),
       H::Reversible, F::Close},
      {"off, keep closed, held by an auto-enable", view({.intent_off = true, .reading = R::Other}),
       H::UntilVerified, F::FreezeUntilVerified},
      {"off, allow", view({.intent_off = true, .reading = R::Other, .choice = C::Allow}), H::None,
       F::FreezeUntilVerified},
      {"off, closing off, auto-enable on",
       view({.intent_off = true, .reading = R::None, .close_while_off = false}), H::None,
       F::FreezeUntilVerified},
      {"off, both off", view(off_both_off), H::None, F::Free},
      {"off, both off, frozen while unknown thaws", view(off_both_off), H::Reversible, F::Free},
      {"off, both off, held stays frozen", view(off_both_off), H::UntilVerified,
       F::FreezeUntilVerified},
      {"off, allow without auto-enable",
       view({.intent_off = true, .reading = R::Other, .choice = C::Allow, .auto_enable = false}),
       H::None, F::Free},
      // Intent on and verified: free, whatever held it.
      {"verified", view({.reading = R::Pinned}), H::None, F::Free},
      {"verified thaws the held", view({.reading = R::Pinned}), H::UntilVerified, F::Free},
      {"verified thaws the unknown", view({.reading = R::Pinned, .verifying = true}), H::Reversible,
       F::Free},
      // Intent on, nothing read since the last change: frozen, reversibly.
      {"drop, nothing read yet", view({.reading = R::None}), H::None, F::Freeze},
      {"drop, allow", view({.reading = R::None, .choice = C::Allow}), H::None, F::Freeze},
      // The reading decides.
      {"leak, keep closed", view({.reading = R::Other}), H::Reversible, F::Close},
      {"leak, allow", view({.reading = R::Other, .choice = C::Allow}), H::Reversible,
       F::FreezeUntilVerified},
      {"leak, held", view({.reading = R::Other}), H::UntilVerified, F::FreezeUntilVerified},
      // No connectivity proves nothing: frozen, reversibly, until a probe
      // answers the pinned IP; a raw answer after it closes or holds.
      {"no connectivity freezes", view({.reading = R::NoConnectivity}), H::None, F::Freeze},
      {"no connectivity keeps frozen", view({.reading = R::NoConnectivity}), H::Reversible,
       F::Freeze},
      {"no connectivity, allow", view({.reading = R::NoConnectivity, .choice = C::Allow}),
       H::Reversible, F::Freeze},
      {"no connectivity, closing off",
       view({.reading = R::NoConnectivity, .close_while_off = false}), H::None, F::Freeze},
      {"no connectivity, both off",
       view({.reading = R::NoConnectivity, .close_while_off = false, .auto_enable = false}),
       H::Reversible, F::Free},
      {"no connectivity, unpinned", view({.reading = R::NoConnectivity, .pinned = false}), H::None,
       F::Free},
      {"no connectivity, held stays", view({.reading = R::NoConnectivity}), H::UntilVerified,
       F::FreezeUntilVerified},
      // An ON or an auto-enable verifying: frozen until verified.
      {"verifying, nothing read", view({.reading = R::None, .verifying = true}), H::None,
       F::FreezeUntilVerified},
      {"verifying, raw exit so far", view({.reading = R::Other, .verifying = true}), H::None,
       F::FreezeUntilVerified},
      {"verifying, no connectivity", view({.reading = R::NoConnectivity, .verifying = true}),
       H::Reversible, F::FreezeUntilVerified},
      // Nothing pinned: nothing can be verified, only an OFF closes.
      {"unpinned, on", view({.reading = R::Other, .pinned = false}), H::None, F::Free},
      {"unpinned, on, verifying", view({.reading = R::None, .verifying = true, .pinned = false}),
       H::Reversible, F::Free},
      {"unpinned, off", view({.intent_off = true, .reading = R::Other, .pinned = false}), H::None,
       F::Close},
      // A tuning run holds its apps until its own verification.
      {"tuning, tunnel still verified",
       [] {
         GuardView v = view({.reading = R::Pinned});
         v.tuning = true;
         return v;
       }(),
       H::UntilVerified, F::FreezeUntilVerified},
      {"tuning, an app it does not hold",
       [] {
         GuardView v = view({.reading = R::Pinned});
         v.tuning = true;
         return v;
       }(),
       H::None, F::Free},
      // Both settings off with the intent on: nothing acts.
      {"on, both off",
       view(
           {.reading = R::None, .verifying = true, .close_while_off = false, .auto_enable = false}),
       H::None, F::Free},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(app_fate(row.v, row.hold), row.fate) << row.name;
  }
}

// Over every combination: an app runs free only while the proxy counts as
// verified on, or where the settings or a missing pin say nothing can be
// verified or nothing is to be done (no connectivity is no proof); an app held until verified
// is never closed and thaws only at a verified-on.
TEST(GuardDecision, ThePromiseHoldsInEveryCombination) {
  const R readings[] = {R::None, R::Pinned, R::Other, R::NoConnectivity};
  const H holds[] = {H::None, H::Reversible, H::UntilVerified};
  int combinations = 0;
  for (int bits = 0; bits < 64; ++bits) {
    for (const R reading : readings) {
      for (const H hold : holds) {
        const bool intent_off = bits & 1, pinned = bits & 2, verifying = bits & 4;
        const C choice = bits & 8 ? C::Allow : C::KeepClosed;
        const bool close_while_off = bits & 16, auto_enable = bits & 32;
        const GuardView v = view({.intent_off = intent_off,
                                  .reading = reading,
                                  .verifying = verifying,
                                  .choice = choice,
                                  .close_while_off = close_while_off,
                                  .auto_enable = auto_enable,
                                  .pinned = pinned});
        const F fate = app_fate(v, hold);
        const std::string where = "bits " + std::to_string(bits) + " reading " +
                                  std::to_string(int(reading)) + " hold " + std::to_string(int(hold));
        const bool verified = !intent_off && reading == R::Pinned;
        const bool acting = (close_while_off && choice == C::KeepClosed) || auto_enable;
        if (fate == F::Free && !verified) {
          EXPECT_NE(hold, H::UntilVerified) << where;
          EXPECT_TRUE(!acting || (!intent_off && !pinned)) << where;
        }
        if (hold == H::UntilVerified) {
          EXPECT_EQ(fate, verified ? F::Free : F::FreezeUntilVerified) << where;
        }
        if (verified) EXPECT_EQ(fate, F::Free) << where;
        ++combinations;
      }
    }
  }
  EXPECT_EQ(combinations, 64 * 4 * 3);
}

TEST(GuardDecision, AutoEnableRecheckAndRearm) {
  // The allow path hands apps to an auto-enable while off, or on a leak.
  EXPECT_TRUE(
      auto_enable_wanted(view({.intent_off = true, .reading = R::None, .choice = C::Allow})));
  EXPECT_TRUE(auto_enable_wanted(view({.reading = R::Other, .choice = C::Allow})));
  EXPECT_FALSE(
      auto_enable_wanted(view({.reading = R::Other, .verifying = true, .choice = C::Allow})))
      << "one verifies already";
  EXPECT_FALSE(auto_enable_wanted(view({.reading = R::None, .choice = C::Allow})))
      << "nothing read yet";
  EXPECT_FALSE(auto_enable_wanted(view({.intent_off = true, .reading = R::None}))) << "keep closed";
  EXPECT_FALSE(auto_enable_wanted(
      view({.intent_off = true, .reading = R::None, .choice = C::Allow, .auto_enable = false})));
  // A probe decides while the intent is on and nothing verified.
  EXPECT_TRUE(recheck_wanted(view({.reading = R::None})));
  EXPECT_TRUE(recheck_wanted(view({.reading = R::NoConnectivity})));
  EXPECT_TRUE(recheck_wanted(view({.reading = R::Other})));
  EXPECT_FALSE(recheck_wanted(view({.reading = R::Pinned})));
  GuardView down = view({.reading = R::Pinned});
  down.display_off = true;
  EXPECT_TRUE(recheck_wanted(down)) << "verified, but the tunnel process is gone";
  EXPECT_FALSE(recheck_wanted(view({.intent_off = true, .reading = R::Other})));
  EXPECT_FALSE(recheck_wanted(view({.reading = R::None, .verifying = true})))
      << "the verification probes";
  EXPECT_FALSE(recheck_wanted(view({.reading = R::None, .pinned = false})));
  EXPECT_FALSE(
      recheck_wanted(view({.reading = R::None, .close_while_off = false, .auto_enable = false})));
  // Latches re-arm while the proxy counts as on.
  EXPECT_TRUE(rearm_due(false, DisplayState::On));
  EXPECT_TRUE(rearm_due(false, DisplayState::Unverified));
  EXPECT_FALSE(rearm_due(false, DisplayState::Off));
  EXPECT_FALSE(rearm_due(true, DisplayState::On));
}

GuardView with_ipv6(GuardView v, Ipv6Kind ipv6) {
  v.ipv6 = ipv6;
  return v;
}

using V6 = Ipv6Kind;

// The IPv6 reading beside the IPv4 one: a bypass is a leak like a raw IPv4
// exit, an IPv6 side not read since the last change holds the app frozen,
// and apps thaw only when both are clean.
TEST(GuardDecision, Ipv6Table) {
  const struct {
    const char* name;
    GuardView v;
    H hold;
    F fate;
  } rows[] = {
      {"verified, no IPv6 path", with_ipv6(view({.reading = R::Pinned}), V6::NoPath), H::None,
       F::Free},
      {"verified, pinned IPv6", with_ipv6(view({.reading = R::Pinned}), V6::Pinned),
       H::UntilVerified, F::Free},
      {"bypass, keep closed", with_ipv6(view({.reading = R::Pinned}), V6::Bypass), H::None,
       F::Close},
      {"bypass, allow", with_ipv6(view({.reading = R::Pinned, .choice = C::Allow}), V6::Bypass),
       H::None, F::FreezeUntilVerified},
      {"bypass, held stays frozen", with_ipv6(view({.reading = R::Pinned}), V6::Bypass),
       H::UntilVerified, F::FreezeUntilVerified},
      {"bypass without IPv4 connectivity",
       with_ipv6(view({.reading = R::NoConnectivity}), V6::Bypass), H::Reversible, F::Close},
      {"IPv6 not read since the change", with_ipv6(view({.reading = R::Pinned}), V6::None), H::None,
       F::Freeze},
      {"IPv6 not read, held", with_ipv6(view({.reading = R::Pinned}), V6::None), H::UntilVerified,
       F::FreezeUntilVerified},
      {"IPv6 not read, no IPv4 connectivity",
       with_ipv6(view({.reading = R::NoConnectivity}), V6::None), H::Reversible, F::Freeze},
      {"IPv4 leak decides first",
       with_ipv6(view({.reading = R::Other, .choice = C::Allow}), V6::None), H::None,
       F::FreezeUntilVerified},
      {"bypass, nothing pinned",
       with_ipv6(view({.reading = R::Other, .pinned = false}), V6::Bypass), H::None, F::Free},
      {"bypass, both settings off",
       with_ipv6(view({.reading = R::Pinned, .close_while_off = false, .auto_enable = false}),
                 V6::Bypass),
       H::None, F::Free},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(app_fate(row.v, row.hold), row.fate) << row.name;
  }
  EXPECT_FALSE(verified_on(with_ipv6(view({.reading = R::Pinned}), V6::Bypass)));
  EXPECT_FALSE(verified_on(with_ipv6(view({.reading = R::Pinned}), V6::None)));
  EXPECT_TRUE(verified_on(with_ipv6(view({.reading = R::Pinned}), V6::Pinned)));
}

// Over every combination with each IPv6 kind: a clean IPv6 side changes
// nothing; an app held until verified thaws only when both sides are
// clean; a bypass never leaves an app free where the guard acts on the
// IPv4 side's leaks.
TEST(GuardDecision, TheIpv6SideHoldsInEveryCombination) {
  const R readings[] = {R::None, R::Pinned, R::Other, R::NoConnectivity};
  const H holds[] = {H::None, H::Reversible, H::UntilVerified};
  const V6 kinds[] = {V6::None, V6::NoPath, V6::Pinned, V6::Bypass};
  for (int bits = 0; bits < 64; ++bits) {
    for (const R reading : readings) {
      for (const H hold : holds) {
        for (const V6 kind : kinds) {
          const bool intent_off = bits & 1, pinned = bits & 2, verifying = bits & 4;
          const C choice = bits & 8 ? C::Allow : C::KeepClosed;
          const bool close_while_off = bits & 16, auto_enable = bits & 32;
          const GuardView base = view({.intent_off = intent_off,
                                       .reading = reading,
                                       .verifying = verifying,
                                       .choice = choice,
                                       .close_while_off = close_while_off,
                                       .auto_enable = auto_enable,
                                       .pinned = pinned});
          const GuardView v = with_ipv6(base, kind);
          const F fate = app_fate(v, hold);
          const std::string where = "bits " + std::to_string(bits) + " reading " +
                                    std::to_string(int(reading)) + " hold " +
                                    std::to_string(int(hold)) + " ipv6 " + std::to_string(int(kind));
          const bool clean = kind == V6::NoPath || kind == V6::Pinned;
          const bool verified = !intent_off && reading == R::Pinned && clean;
          const bool acting = (close_while_off && choice == C::KeepClosed) || auto_enable;
          if (clean) EXPECT_EQ(fate, app_fate(base, hold)) << where;
          if (hold == H::UntilVerified) {
            EXPECT_EQ(fate, verified ? F::Free : F::FreezeUntilVerified) << where;
          }
          if (kind == V6::Bypass && acting && pinned && !intent_off) {
            EXPECT_NE(fate, F::Free) << where;
          }
        }
      }
    }
  }
}

TEST(GuardDecision, Ipv6BypassBringsNoIpv4Recheck) {
  GuardView bypass = with_ipv6(view({.reading = R::Pinned}), V6::Bypass);
  bypass.display_off = true;
  EXPECT_FALSE(recheck_wanted(bypass)) << "an IPv4 probe cannot tell anything new";
  GuardView unread = with_ipv6(view({.reading = R::Pinned}), V6::None);
  EXPECT_FALSE(recheck_wanted(unread)) << "the IPv6 feed reads that side";
  unread.display_off = true;
  EXPECT_TRUE(recheck_wanted(unread)) << "the tunnel looks down";
  EXPECT_TRUE(recheck_wanted(with_ipv6(view({.reading = R::Other}), V6::Bypass)));
  EXPECT_FALSE(
      auto_enable_wanted(with_ipv6(view({.reading = R::Pinned, .choice = C::Allow}), V6::Bypass)))
      << "switching on cannot mend an IPv6 path past the tunnel";
}

}  // namespace
}  // namespace qw
