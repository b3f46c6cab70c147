// guarded-apps.txt: what each kind of line gives, and the list's matching.
#include "tray/base/guarded_apps.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qw {
namespace {

// Problems are compared whole, reason text included, so rewording either reason in the parser
// fails these rows.
const char* const REFUSED = "refused: the suite, the tunnel or a system process";
const char* const NOT_PLAIN = "not a plain .exe file name";

// A line gives an app, gives a problem, or is passed over. When no line gives an app the default
// two stand in, whether the text was empty, held comments or had nothing but refused lines. Names
// and markers keep the case they were written in.
TEST(GuardedApps, EachKindOfLine) {
  const struct Row {
    const char* name;
    const char* text;
    std::vector<GuardedApp> apps;
    // Tells a changed list from the default one. It stays false when the file writes out the
    // default two in another order and case, so that comparison ignores both.
    bool custom;
    // Line number, text and reason. Numbers count from 1 over all lines of the file, good ones
    // included: "notepad" is 3 after one good and one damaged line. The text is reported without
    // its outer blanks, so " | marker" comes back as "| marker".
    std::vector<GuardedAppsProblem> problems;
  } rows[] = {
      {"empty file: the default two", "", {{"claude.exe", ""}, {"node.exe", "claude-code"}}, false, {}},
      {"comments and blank lines only", "# mine\n\n   \n\t# more\n",
       {{"claude.exe", ""}, {"node.exe", "claude-code"}}, false, {}},
      {"the default two written out, in another order and case",
       "NODE.EXE | Claude-Code\r\nclaude.exe\r\n",
       {{"NODE.EXE", "Claude-Code"}, {"claude.exe", ""}}, false, {}},
      {"a name and a marked name", "cursor.exe\n  node.exe  |  my-agent  \n",
       {{"cursor.exe", ""}, {"node.exe", "my-agent"}}, true, {}},
      {"a marker keeps inner blanks and bars", "python.exe | -m my agent|x\n",
       {{"python.exe", "-m my agent|x"}}, true, {}},
      {"duplicates count once", "cursor.exe\ncursor.exe\n", {{"cursor.exe", ""}}, true, {}},
      {"names with blanks and brackets", "Code - Insiders.exe\nApp (x64).exe\n",
       {{"Code - Insiders.exe", ""}, {"App (x64).exe", ""}}, true, {}},
      {"damaged lines are skipped and named, the rest kept",
       "cursor.exe\nC:\\tools\\a.exe\nnotepad\n | marker\nnode.exe |\nbad\"q.exe\n",
       {{"cursor.exe", ""}},
       true,
       {{2, "C:\\tools\\a.exe", NOT_PLAIN},
        {3, "notepad", NOT_PLAIN},
        {4, "| marker", "no image name"},
        {5, "node.exe |", "nothing after |"},
        {6, "bad\"q.exe", NOT_PLAIN}}},
      {"the suite, the tunnel and system processes are refused",
       "VIDIZ-OVUV.exe\nquillon-watch.exe\nsing-box.exe\nsvchost.exe | x\nexplorer.exe\ncmd.exe\n",
       {{"claude.exe", ""}, {"node.exe", "claude-code"}},
       false,
       {{1, "VIDIZ-OVUV.exe", REFUSED},
        {2, "quillon-watch.exe", REFUSED},
        {3, "sing-box.exe", REFUSED},
        {4, "svchost.exe | x", REFUSED},
        {5, "explorer.exe", REFUSED},
        {6, "cmd.exe", REFUSED}}},
      {"a control character in a marker", "node.exe | a\x01" "b\n", {{"claude.exe", ""}, {"node.exe", "claude-code"}},
       false, {{1, "node.exe | a\x01" "b", "control character in the marker"}}},
      {"no line end at the end", "cursor.exe", {{"cursor.exe", ""}}, true, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const GuardedAppsFile parsed = parse_guarded_apps(row.text);
    EXPECT_EQ(parsed.apps, row.apps);
    EXPECT_EQ(parsed.custom, row.custom);
    EXPECT_EQ(parsed.problems, row.problems);
  }
}

TEST(GuardedApps, LongLinesAreSkippedAndCutInTheirReport) {
  // With the four characters of ".exe" the name is GUARDED_IMAGE_MAX_CHARS + 1 long, one over the
  // limit. The marker below is likewise one byte over its own.
  const std::string name(GUARDED_IMAGE_MAX_CHARS - 3, 'a');
  const std::string marker(GUARDED_MARKER_MAX_BYTES + 1, 'm');
  const GuardedAppsFile parsed =
      parse_guarded_apps(name + ".exe\n" + "node.exe | " + marker + "\nb.exe\n");
  EXPECT_EQ(parsed.apps, (std::vector<GuardedApp>{{"b.exe", ""}}));
  // An ASSERT, because the lines below index both problems and would read past the end of a
  // shorter list.
  ASSERT_EQ(parsed.problems.size(), 2u);
  EXPECT_EQ(parsed.problems[0].reason, NOT_PLAIN);
  EXPECT_EQ(parsed.problems[1].reason, "marker too long");
  EXPECT_LE(parsed.problems[1].text.size(), 60u);
  // rfind with position 0 can match only at the start, so a result of 0 means "begins with". Where
  // the long name is cut is left open here.
  EXPECT_EQ(guarded_apps_problem_line(parsed.problems[0]).rfind(
                "[guard] guarded-apps.txt line 1 skipped (not a plain .exe file name): aaa", 0),
            0u);
}

// The whole name decides, without regard to case: "cursor" and "cursor.exe.bak" both miss
// cursor.exe. The unmarked py.exe wins although its marked entry comes first. claude.exe is Other
// because a list of one's own replaces the default two instead of adding to them.
TEST(GuardedApps, ImagesAreClassifiedByTheirEntries) {
  const GuardedApps apps = parse_guarded_apps("cursor.exe\nnode.exe | agent\nnode.exe | tool\npy.exe | x\npy.exe\n");
  const struct {
    const char* image;
    MatchedImage kind;
  } rows[] = {
      {"cursor.exe", MatchedImage::Named}, {"CURSOR.EXE", MatchedImage::Named},
      {"node.exe", MatchedImage::Marked},  {"py.exe", MatchedImage::Named},  // unmarked wins
      {"claude.exe", MatchedImage::Other}, {"cursor", MatchedImage::Other},
      {"cursor.exe.bak", MatchedImage::Other},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(classify_image(apps, std::string_view(row.image)), row.kind) << row.image;
    // Copying char by char into char16_t is right for these names because they are plain ASCII.
    // Both overloads have to give the same kind.
    const std::u16string wide(row.image, row.image + std::char_traits<char>::length(row.image));
    EXPECT_EQ(classify_image(apps, std::u16string_view(wide)), row.kind) << row.image;
  }
}

TEST(GuardedApps, SummaryAndWholeFileProblems) {
  EXPECT_EQ(guarded_apps_summary(default_guarded_apps()), "claude.exe, node.exe | claude-code");
  EXPECT_EQ(guarded_apps_problem_line({0, "", "the file cannot be read as text"}),
            "[guard] guarded-apps.txt ignored (the file cannot be read as text) \u2014 guarding "
            "the default apps");
}

}  // namespace
}  // namespace qw
