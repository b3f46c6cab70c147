/*
 * Covers path handling done purely on text, for drive, share, long-prefix and relative paths. The
 * root is the part that cannot be created or climbed above: parent_folder() stops at it, and
 * folder_chain() leaves it out.
 */
#include "installer/windows_paths.hpp"

#include <gtest/gtest.h>

namespace {

using Chain = std::vector<std::string>;

// A root includes the separator after it when there is one: \\srv\share\a gives 2 + 3 + 1 + 5 + 1
// = 12, and without the last part 11. C:a gives 2, because it is relative to the drive's current
// folder.
TEST(WindowsPaths, RootLengthByTable) {
  const struct {
    const char* path;
    std::size_t root;
  } rows[] = {
      {"C:\\a", 3},      {"c:/a", 3},          {"C:", 2},
      {"C:a", 2},        {"\\a", 1},           {"a\\b", 0},
      {"", 0},           {"\\\\srv\\share\\a", 12}, {"\\\\srv\\share", 11},
      {"\\\\?\\C:\\a", 7}, {"\\\\?\\UNC\\srv\\share\\a", 18},
  };
  for (const auto& row : rows) EXPECT_EQ(qw::path_root_length(row.path), row.root) << row.path;
}

// C: stays without a separator, as C:\x.exe would name a different place than C:x.exe. An empty
// folder gives the bare name.
TEST(WindowsPaths, JoinPutsOneSeparatorBetween) {
  EXPECT_EQ(qw::join_path("C:\\a", "x.exe"), "C:\\a\\x.exe");
  EXPECT_EQ(qw::join_path("C:\\a\\", "x.exe"), "C:\\a\\x.exe");
  EXPECT_EQ(qw::join_path("C:\\", "x.exe"), "C:\\x.exe");
  EXPECT_EQ(qw::join_path("C:", "x.exe"), "C:x.exe");
  EXPECT_EQ(qw::join_path("", "x.exe"), "x.exe");
  EXPECT_EQ(qw::join_path(".", "x"), ".\\x");
}

TEST(WindowsPaths, JoinToAShareRootKeepsTheShare) {
  // A share root is a whole root without its last separator; only a bare
  // drive takes the name directly.
  EXPECT_EQ(qw::join_path("\\\\srv\\share", "x.exe"), "\\\\srv\\share\\x.exe");
  EXPECT_EQ(qw::join_path("\\\\?\\UNC\\srv\\share", "x.exe"), "\\\\?\\UNC\\srv\\share\\x.exe");
}

// Doubled and trailing separators do not count as empty parts, but a root keeps its own: the
// parent of C:\vidiz-ovuv.exe is C:\, not C:. A bare name and a root have no parent.
TEST(WindowsPaths, ParentFolderByTable) {
  const struct {
    const char* path;
    std::optional<std::string> parent;
  } rows[] = {
      {"C:\\Users\\me\\quillon-watch\\vidiz-ovuv.exe", "C:\\Users\\me\\quillon-watch"},
      {"C:\\vidiz-ovuv.exe", "C:\\"},
      {"C:\\a\\\\b.exe", "C:\\a"},
      {"C:\\a\\b\\", "C:\\a"},
      {"\\\\srv\\share\\b.exe", "\\\\srv\\share\\"},
      {"a/b.exe", "a"},
      {"vidiz-ovuv.exe", std::nullopt},
      {"C:\\", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(qw::parent_folder(row.path), row.parent) << row.path;
}

// The outermost folder comes first, so creating them in this order gives each one an existing
// parent. A doubled separator inside is kept as written, and a trailing one is dropped.
TEST(WindowsPaths, FolderChainLeavesTheRootOut) {
  EXPECT_EQ(qw::folder_chain("C:\\a\\b c\\d"), (Chain{"C:\\a", "C:\\a\\b c", "C:\\a\\b c\\d"}));
  EXPECT_EQ(qw::folder_chain("C:\\a\\\\b\\"), (Chain{"C:\\a", "C:\\a\\\\b"}));
  EXPECT_EQ(qw::folder_chain("\\\\srv\\share\\x"), (Chain{"\\\\srv\\share\\x"}));
  EXPECT_EQ(qw::folder_chain("rel\\x"), (Chain{"rel", "rel\\x"}));
  EXPECT_EQ(qw::folder_chain("C:\\"), Chain{});
  EXPECT_EQ(qw::folder_chain(""), Chain{});
}

}  // namespace
