#include "core/support/named_lock.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NamedLock, DescriptorNamesTheUserAndSystemAndKeepsLowerLevelsOut) {
  const std::string sddl = qw::named_lock_sddl("S-1-5-21-1-2-3-1001");
  // A protected list of exactly the user and SYSTEM, then the label at medium.
  const std::string dacl = sddl.substr(0, sddl.find("S:"));
  EXPECT_EQ(dacl, "D:P(A;;GA;;;S-1-5-21-1-2-3-1001)(A;;GA;;;SY)");
  EXPECT_EQ(sddl.substr(sddl.find("S:"), 7), "S:(ML;;");
  EXPECT_NE(sddl.find(";;;ME)"), std::string::npos);
  // Waiting is an execute right of a mutex and querying a read right: a
  // label without NX or NR would let a Low process take or probe the lock.
  const std::string label = sddl.substr(sddl.find("S:"));
  for (const char* policy : {"NR", "NW", "NX"}) {
    EXPECT_NE(label.find(policy), std::string::npos) << policy;
  }
  EXPECT_EQ(sddl.find("WD"), std::string::npos) << "no entry for everyone";
}

TEST(NamedLock, TroubleLines) {
  EXPECT_EQ(qw::lock_trouble_line("QuillonExitIpCache", qw::lock_unavailable_text(5),
                                  "exit-IP lookups probe without the cache"),
            "lock QuillonExitIpCache cannot be made or opened (error 5); exit-IP lookups "
            "probe without the cache");
  EXPECT_EQ(qw::lock_trouble_line("QuillonTrayLog", qw::lock_busy_text(200), "x"),
            "lock QuillonTrayLog was held by another process for 200 ms; x");
}

}  // namespace
