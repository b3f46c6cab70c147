#include "core/support/windows_paths.hpp"

#include <gtest/gtest.h>

#include "core/support/text.hpp"

namespace {

using Chain = std::vector<std::string>;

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

TEST(WindowsPaths, FolderChainLeavesTheRootOut) {
  EXPECT_EQ(qw::folder_chain("C:\\a\\b c\\d"), (Chain{"C:\\a", "C:\\a\\b c", "C:\\a\\b c\\d"}));
  EXPECT_EQ(qw::folder_chain("C:\\a\\\\b\\"), (Chain{"C:\\a", "C:\\a\\\\b"}));
  EXPECT_EQ(qw::folder_chain("\\\\srv\\share\\x"), (Chain{"\\\\srv\\share\\x"}));
  EXPECT_EQ(qw::folder_chain("rel\\x"), (Chain{"rel", "rel\\x"}));
  EXPECT_EQ(qw::folder_chain("C:\\"), Chain{});
  EXPECT_EQ(qw::folder_chain(""), Chain{});
}

TEST(WindowsPaths, WideTextFollowsTheSameRules) {
  const char* paths[] = {
      "C:\\Users\\me\\vidiz-ovuv.exe", "C:\\vidiz-ovuv.exe", "C:\\a\\b\\", "C:",
      "\\\\srv\\share\\b.exe", "\\\\?\\UNC\\srv\\share\\a", "\\\\?\\C:\\a\\b",
      "a/b.exe", "vidiz-ovuv.exe", "", "\\",
  };
  const auto wide = [](const std::string& text) { return qw::utf8_to_wide(text); };
  for (const char* path : paths) {
    const std::wstring w = wide(path);
    EXPECT_EQ(qw::path_root_length(std::wstring_view(w)), qw::path_root_length(path)) << path;
    EXPECT_EQ(qw::join_path(std::wstring_view(w), L"x"), wide(qw::join_path(path, "x"))) << path;
    const auto parent = qw::parent_folder(path);
    const auto wide_parent = qw::parent_folder(std::wstring_view(w));
    ASSERT_EQ(wide_parent.has_value(), parent.has_value()) << path;
    if (parent) {
      EXPECT_EQ(*wide_parent, wide(*parent)) << path;
    }
    std::vector<std::wstring> chain;
    for (const auto& folder : qw::folder_chain(path)) chain.push_back(wide(folder));
    EXPECT_EQ(qw::folder_chain(std::wstring_view(w)), chain) << path;
  }
  // A name the system gave need not be valid Unicode; it is kept as it is.
  const std::wstring odd = std::wstring(L"C:\\a") + wchar_t(0xD800) + L"\\b.exe";
  EXPECT_EQ(qw::parent_folder(std::wstring_view(odd)),
            std::wstring(L"C:\\a") + wchar_t(0xD800));
}

}  // namespace
