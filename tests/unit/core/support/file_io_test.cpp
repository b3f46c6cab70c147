/*
 * Checks that files are read only up to a size cap and are replaced as a whole through a fresh
 * file beside the target. Tests on a scratch folder compare both the target's content and the list
 * of names left there, so a forgotten fresh file fails them too. They cover failed swaps,
 * leftovers of killed writers, and a race between two writers and a reader. The last tests pin how
 * fresh files are named and recognised, which the clean-up of leftovers depends on.
 */
#include "core/support/file_io.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Gives each test its own empty folder and a target name inside it. The target itself is not
// created, so a test that needs old content writes it first.
class ReplaceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs at the same time apart, and the test's name keeps the tests
    // of one run apart.
    dir_ = fs::temp_directory_path() /
           ("qw-file-io-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Returns a set because a folder is listed in no fixed order. Folders are included, which the
  // failed-swap test relies on.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_)) found.insert(entry.path().filename());
    return found;
  }
  std::string target() const { return (dir_ / "proxy-state.txt").string(); }
  // A fresh file of the target as a killed writer leaves it, aged by age.
  std::string leftover(unsigned long writer, std::chrono::seconds age) const {
    const std::string path = qw::temporary_path(target(), writer);
    // An EXPECT and not an ASSERT, since a fatal assertion may only stand in a function that
    // returns void.
    EXPECT_TRUE(qw::write_file_whole(path, "half"));
    // Set after the write, which would otherwise stamp the file with the current time. A negative
    // age puts the file into the future.
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
    return fs::path(path).filename();
  }

  fs::path dir_;
};

TEST_F(ReplaceFileTest, NewContentWholeAndNothingElseInTheFolder) {
  ASSERT_TRUE(qw::write_file_whole(target(), "a much longer old content"));
  // The return value is an error code, so 0 is success, the reverse of write_file_whole, which
  // returns true.
  EXPECT_EQ(qw::replace_file(target(), "off"), 0u);
  EXPECT_EQ(qw::read_file_bytes(target(), qw::ONE_VALUE_FILE_CAP), "off");
  EXPECT_EQ(names(), std::set<std::string>{"proxy-state.txt"});
}

// A write without any bytes must still replace the old content rather than count as nothing to do.
TEST_F(ReplaceFileTest, EmptyContentIsWrittenToo) {
  ASSERT_TRUE(qw::write_file_whole(target(), "on"));
  EXPECT_TRUE(qw::write_file_whole(target(), ""));
  EXPECT_EQ(qw::read_file_bytes(target(), qw::ONE_VALUE_FILE_CAP), "");
}

TEST_F(ReplaceFileTest, AFilePastItsCapReadsAsDamaged) {
  struct Row {
    std::size_t size, cap;
    bool read;
  } rows[] = {
      {0, 0, true},           {10, 10, true},        {11, 10, false},
      {16384, 16384, true},   {16385, 16384, false}, {16384, 16383, false},
      {100000, 4096, false},  {4095, 4096, true},
  };
  // The cap itself is allowed: 10 bytes under a cap of 10 are read, 11 are not. A file past the
  // cap gives no result rather than its first bytes, and all three readers agree on that.
  for (const Row& row : rows) {
    const std::string bytes(row.size, 'x');
    ASSERT_TRUE(qw::write_file_whole(target(), bytes));
    const auto read = qw::read_file_bytes(target(), row.cap);
    EXPECT_EQ(read.has_value(), row.read) << row.size << " bytes, cap " << row.cap;
    if (read) EXPECT_EQ(*read, bytes);
    EXPECT_EQ(qw::read_text_file(target(), row.cap).has_value(), row.read) << row.size;
    EXPECT_EQ(qw::read_hand_written_file(target(), row.cap).has_value(), row.read) << row.size;
  }
}

TEST_F(ReplaceFileTest, FailedSwapKeepsTheOldOneAndLeavesNoFreshFile) {
  // A folder of that name cannot be replaced by a file.
  fs::create_directories(dir_ / "proxy-state.txt" / "inside");
  // The folder also has something in it, so it cannot be taken for an empty one and swapped away.
  // The call must report an error and remove its own fresh file.
  EXPECT_NE(qw::replace_file(target(), "off"), 0u);
  EXPECT_TRUE(fs::is_directory(dir_ / "proxy-state.txt" / "inside"));
  EXPECT_EQ(names(), std::set<std::string>{"proxy-state.txt"});
}

TEST_F(ReplaceFileTest, FolderThatIsMissingFailsWithoutCreatingIt) {
  // The fresh file belongs in the same folder as the target, so without that folder there is
  // nowhere to write it.
  EXPECT_NE(qw::replace_file((dir_ / "gone" / "settings.txt").string(), "x"), 0u);
  EXPECT_FALSE(fs::exists(dir_ / "gone"));
}

TEST_F(ReplaceFileTest, NextWriteRemovesOldLeftoversOnly) {
  // Five seconds past the limit, so that it clearly counts as old.
  const std::string old_one = leftover(1, std::chrono::seconds(qw::STALE_TEMPORARY_SECS + 5));
  // A time in the future, as after a clock change, counts as stale too; otherwise such a file
  // would stay until the clock caught up.
  const std::string from_the_future = leftover(2, -std::chrono::hours(24));
  // A young one may belong to a writer that is still at work, so it has to stay.
  const std::string young = leftover(3, std::chrono::seconds(0));
  const std::string other_file =
      fs::path(qw::temporary_path((dir_ / "settings.txt").string(), 4)).filename();
  // This is a fresh file of settings.txt. Writing proxy-state.txt must leave it alone whatever its
  // age.
  ASSERT_TRUE(qw::write_file_whole((dir_ / other_file).string(), "x"));
  fs::last_write_time(dir_ / other_file, fs::file_time_type::clock::now() - std::chrono::hours(1));

  // This one write does the clean-up as well; no separate call is needed.
  ASSERT_TRUE(qw::write_file_whole(target(), "on"));
  EXPECT_EQ(names(), (std::set<std::string>{"proxy-state.txt", young, other_file}))
      << "gone: " << old_one << " and " << from_the_future;
}

TEST_F(ReplaceFileTest, ReadersSeeOneWholeContentWhileTwoWritersRace) {
  // The two contents differ in letter and length, so a mixed, cut or overlong read matches
  // neither.
  const std::string a(300, 'a');
  const std::string b(7000, 'b');
  // The target must exist before the threads start, since the reader counts a failed read as torn.
  ASSERT_TRUE(qw::write_file_whole(target(), a));
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done) {
      const auto bytes = qw::read_file_bytes(target(), qw::HAND_WRITTEN_FILE_CAP);
      // An empty result counts as well: a moment without the file, or with one that cannot be
      // read, breaks the promise just as half a content does.
      if (!bytes || (*bytes != a && *bytes != b)) ++torn;
    }
  });
  auto writer = [&](const std::string& content) {
    for (int i = 0; i < 300; ++i) EXPECT_TRUE(qw::write_file_whole(target(), content));
  };
  std::thread first(writer, a);
  std::thread second(writer, b);
  // Both writers are joined before done is set, so the reader keeps reading for as long as
  // anything is written. It is then joined before torn and the folder are checked.
  first.join();
  second.join();
  done = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(names(), std::set<std::string>{"proxy-state.txt"});
}

TEST(TemporaryName, BesideTheTargetWithTheWritersId) {
  EXPECT_EQ(qw::temporary_path("/s/proxy-state.txt", 812), "/s/proxy-state.txt.812.tmp");
  EXPECT_EQ(qw::temporary_path("/s/proxy-state.txt", 0), "/s/proxy-state.txt.0.tmp");
  // The largest 32-bit id must be printed as an unsigned number, without a minus sign.
  EXPECT_EQ(qw::temporary_path("x", 4294967295UL), "x.4294967295.tmp");
}

TEST(TemporaryName, OnlyTheTargetsOwnFreshFilesMatch) {
  struct Case {
    const char* name;
    bool match;
  } cases[] = {
      {"proxy-state.txt.812.tmp", true},
      {"PROXY-STATE.TXT.812.TMP", true},  // Windows names ignore case
      {"proxy-state.txt.0.tmp", true},
      {"proxy-state.txt", false},
      {"proxy-state.txt.tmp", false},
      {"proxy-state.txt..tmp", false},
      {"proxy-state.txt.812.3.tmp", false},
      {"proxy-state.txt.8x2.tmp", false},
      {"proxy-state.txt.812.tmp.bak", false},
      {"proxy-state.txt.812.tmpx", false},
      {"proxy-state.txtx.812.tmp", false},
      {"proxy-state.tx.812.tmp", false},
      {"settings.txt.812.tmp", false},
      {"proxy-state.txt.812.", false},
      {"proxy-state.txt-812.tmp", false},
  };
  // Between the target's name with its dot and the ending .tmp there must be digits and nothing
  // else. So 812 matches, while an empty part, 8x2 and 812.3 do not. A looser match would let the
  // clean-up delete files that are not its own.
  for (const auto& c : cases) {
    EXPECT_EQ(qw::is_temporary_of("proxy-state.txt", c.name), c.match) << c.name;
  }
}

}  // namespace
