// Linking the matched apps' descendants by parent id and creation time.
#include "tray/apps/process_tree.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qw {
namespace {

constexpr std::uint64_t PASS = 1'000'000;  // 100 ms

TreeEntry proc(std::uint32_t pid, std::uint64_t created, std::uint32_t parent) {
  return {{pid, created}, parent, false};
}

// "pid<app pid" for each descendant, in list order.
std::string names(const std::vector<Descendant>& found) {
  std::string text;
  for (const Descendant& d : found) {
    text += (text.empty() ? "" : " ") + std::to_string(d.key.pid) + "<" + std::to_string(d.app.pid);
  }
  return text;
}

TEST(DescendantLinks, OneListLinksChildrenAndGrandchildrenCreatedAfterTheirParents) {
  struct Row {
    const char* name;
    std::vector<TreeEntry> listed;
    const char* expected;
  };
  const ProcessKey app{10, 100};
  const std::vector<Row> rows = {
      {"child and grandchild, listed before their parents",
       {proc(30, 300, 20), proc(20, 200, 10), proc(10, 100, 1)}, "30<10 20<10"},
      {"a child created in the parent's very tick", {proc(10, 100, 1), proc(20, 100, 10)}, "20<10"},
      {"an older process naming a reused id is not a child",
       {proc(10, 100, 1), proc(20, 50, 10), proc(21, 90, 20)}, ""},
      {"a creation time not yet set links on a later pass",
       {proc(10, 100, 1), proc(20, 0, 10), proc(21, CREATION_NOT_SET, 10)}, ""},
      {"the app's own parent and siblings are not its tree",
       {proc(1, 10, 0), proc(10, 100, 1), proc(11, 110, 1)}, ""},
      {"an excluded child heads no tree",
       {proc(10, 100, 1), {{20, 200}, 10, true}, proc(30, 300, 20)}, ""},
      {"an id listed twice (the ended one and the new): the one that ran then",
       {proc(10, 500, 1), proc(50, 600, 10), proc(10, 100, 1), proc(41, 150, 10)}, "41<10"},
      {"a parent id that loops back through the tree ends",
       {proc(10, 100, 20), proc(20, 100, 10), proc(30, 100, 30), proc(31, 100, 32),
        proc(32, 100, 31)},
       "20<10"},
  };
  for (const Row& row : rows) {
    DescendantLinks links;
    EXPECT_EQ(names(links.update(row.listed, {app}, PASS)), row.expected) << row.name;
  }
}

TEST(DescendantLinks, AChildStaysLinkedAfterItsParentEnded) {
  DescendantLinks links;
  const ProcessKey app{10, 100};
  // The app starts a shell, the shell a curl; the shell ends, then the app.
  links.update({proc(10, 100, 1), proc(20, 200, 10), proc(30, 300, 20)}, {app}, 1 * PASS);
  EXPECT_EQ(names(links.update({proc(10, 100, 1), proc(30, 300, 20)}, {app}, 2 * PASS)), "30<10");
  // The shell's id now names another process, which the curl does not follow.
  EXPECT_EQ(names(links.update({proc(20, 400, 5), proc(30, 300, 20)}, {}, 3 * PASS)), "30<10");
}

TEST(DescendantLinks, AChildListedOnlyAfterItsParentEndedIsLinkedWhileTheEndIsClose) {
  const ProcessKey app{10, 100};
  struct Row {
    const char* name;
    std::uint64_t last_seen;  // the last list that showed the app
    std::uint64_t gone;       // the first list that did not
    std::uint64_t child_created;
    const char* expected;
  };
  const std::vector<Row> rows = {
      {"created before the list that missed its parent", 1 * PASS, 2 * PASS, 2 * PASS - 5, "20<10"},
      {"created after its parent was seen gone: the id was reused", 1 * PASS, 2 * PASS,
       2 * PASS + 5, ""},
      {"the lists around the end were far apart", 1 * PASS, 1 * PASS + ENDED_PARENT_GAP + 1,
       1 * PASS + 5, ""},
  };
  for (const Row& row : rows) {
    DescendantLinks links;
    links.update({proc(10, 100, 1)}, {app}, row.last_seen);
    links.update({}, {}, row.gone);
    EXPECT_EQ(names(links.update({proc(20, row.child_created, 10)}, {}, row.gone + PASS)),
              row.expected)
        << row.name;
  }
}

TEST(DescendantLinks, AnEndedAppIsForgottenAfterAWhileAndAnUnmatchedOneHeadsNoTree) {
  const ProcessKey app{10, 100};
  DescendantLinks links;
  links.update({proc(10, 100, 1)}, {app}, PASS);
  links.update({}, {}, 2 * PASS);
  links.update({}, {}, 2 * PASS + ENDED_LINK_KEPT + 1);
  EXPECT_EQ(names(links.update({proc(20, 2 * PASS - 5, 10)}, {}, 3 * PASS + ENDED_LINK_KEPT)), "");

  DescendantLinks unmatched;
  unmatched.update({proc(10, 100, 1), proc(20, 200, 10)}, {app}, PASS);
  // The app's exclusion was added: neither it nor a new child is linked.
  EXPECT_EQ(names(unmatched.update({proc(10, 100, 1), proc(21, 210, 10)}, {}, 2 * PASS)), "");
}

TEST(DescendantLinks, AForgottenTreeIsLinkedAgainOnlyThroughAnApp) {
  const ProcessKey app{10, 100};
  const ProcessKey started{20, 200};  // a node.exe the app started, not yet told
  const ProcessKey other{40, 50};     // a node.exe of its own, not yet told
  const std::vector<TreeEntry> listed = {proc(10, 100, 1), proc(20, 200, 10), proc(30, 300, 20),
                                         proc(40, 50, 1), proc(41, 400, 40)};
  DescendantLinks links;
  EXPECT_EQ(names(links.update(listed, {app, started, other}, PASS)), "30<20 41<40");
  // Neither turned out an app: the one the app started is in its tree with
  // what it started, the other heads none.
  links.forget_trees({started, other});
  EXPECT_EQ(names(links.update(listed, {app}, 2 * PASS)), "20<10 30<10");
}

TEST(DescendantLinks, NeverLinksTheSuiteTheTunnelOrWhatTheTrayRuns) {
  struct Row {
    const char16_t* image;
    std::uint32_t pid;
    std::uint32_t parent;
    bool expected;
  };
  const std::vector<Row> rows = {
      {u"curl.exe", 20, 10, false},         {u"SING-BOX.EXE", 20, 10, true},
      {u"vidiz-ovuv.exe", 20, 10, true},    {u"quillon-watch.exe", 20, 10, true},
      {u"quillon-watch-setup.exe", 20, 10, true},
      {u"cmd.exe", 20, 7, true},            {u"vidiz-ovuv.exe.bak", 20, 10, false},
      {u"node.exe", 7, 10, true},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(never_linked(rows[i].image, rows[i].pid, rows[i].parent, 7), rows[i].expected)
        << "row " << i;
  }
}

}  // namespace
}  // namespace qw
