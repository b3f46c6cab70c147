/*
 * Checks the rules for small one-value files and for the folder that holds them. The first tests
 * hand text straight to the functions that read an intent or a pinned address. The others use a
 * fixture that builds a scratch folder on disk, where the choice of the state folder and the
 * reading and writing of whole files are tried.
 */
#include "core/domain/state_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/support/file_io.hpp"

namespace {

namespace fs = std::filesystem;

TEST(IntentRule, OffOnlyForTrimmedOffIgnoringCase) {
  struct Case {
    const char* text;
    bool off;
  } cases[] = {
      {"off", true},       {" OFF\r\n", true},   {"Off", true},   {"\toff ", true},
      {"on", false},       {"", false},          {"offline", false}, {"of", false},
      {"0", false},        {"o f f", false},     {"off off", false},
  };
  // The trimmed text must equal off as a whole, so offline and off off do not count, and neither
  // does an empty text.
  for (const auto& c : cases) EXPECT_EQ(qw::intent_text_is_off(c.text), c.off) << "[" << c.text << "]";
}

TEST(PinnedIp, TrimmedValidAddressOnly) {
  // The result is the trimmed address, not the text as read. Anything after the address, even a
  // comment, refuses the whole text.
  EXPECT_EQ(qw::pinned_ip_from_text("203.0.113.7\r\n"), "203.0.113.7");
  EXPECT_EQ(qw::pinned_ip_from_text("  203.0.113.7  "), "203.0.113.7");
  EXPECT_EQ(qw::pinned_ip_from_text("203.0.113.7 # home"), std::nullopt);
  EXPECT_EQ(qw::pinned_ip_from_text(""), std::nullopt);
  EXPECT_EQ(qw::pinned_ip_from_text("300.0.0.1"), std::nullopt);
}

TEST(PinnedIpv6, TrimmedValidAddressOnly) {
  EXPECT_EQ(qw::pinned_ipv6_from_text("2001:db8::7\r\n"), "2001:db8::7");
  // A UTF-8 byte-order mark is not trimmed like a blank, so the address behind it is refused.
  EXPECT_EQ(qw::pinned_ipv6_from_text("\xef\xbb\xbf2001:db8::7"), std::nullopt);
  EXPECT_EQ(qw::pinned_ipv6_from_text("2001:db8::7 # tunnel"), std::nullopt);
  EXPECT_EQ(qw::pinned_ipv6_from_text("203.0.113.7"), std::nullopt);
  EXPECT_EQ(qw::pinned_ipv6_from_text(""), std::nullopt);
}

// Gives each test a new root_ that holds only an app folder. No home folder is made, so a test
// that expects one as the answer also shows that it need not exist yet.
class StateDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("qw-state-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run may have left under the same name, since TearDown does not
    // run then.
    fs::remove_all(root_);
    fs::create_directories(root_ / "app");
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(StateDirTest, UserProfileFolderByDefault) {
  EXPECT_EQ(qw::choose_state_dir(root_ / "app", (root_ / "home").string()),
            root_ / "home" / ".quillon-watch");
}

TEST_F(StateDirTest, ProgramFolderWhenUserProfileIsUnusable) {
  // A missing profile path and an empty one count alike, and both fall back to the program folder.
  EXPECT_EQ(qw::choose_state_dir(root_ / "app", std::nullopt), root_ / "app");
  EXPECT_EQ(qw::choose_state_dir(root_ / "app", std::string()), root_ / "app");
}

TEST_F(StateDirTest, ProgramFolderWhenAnythingNamedExpectedIpIsThere) {
  // The content is deliberately no address: the presence of the name decides, not what is in it.
  ASSERT_TRUE(qw::write_file_whole(root_ / "app" / "expected-exit-ip.txt", "not an address"));
  EXPECT_EQ(qw::choose_state_dir(root_ / "app", (root_ / "home").string()), root_ / "app");
  // The file has to go first, because a folder cannot be created where a file has the same name.
  fs::remove(root_ / "app" / "expected-exit-ip.txt");
  fs::create_directory(root_ / "app" / "expected-exit-ip.txt");
  EXPECT_EQ(qw::choose_state_dir(root_ / "app", (root_ / "home").string()), root_ / "app");
}

TEST_F(StateDirTest, FileReadsRequireValidUtf8AndWritesReplaceWholeFiles) {
  const fs::path file = root_ / "f.txt";
  EXPECT_EQ(qw::read_text_file(file, qw::ONE_VALUE_FILE_CAP), std::nullopt);
  ASSERT_TRUE(qw::write_file_whole(file, "a much longer first content"));
  // Shorter than the content before it, so a write that did not replace the whole file would leave
  // a visible tail.
  ASSERT_TRUE(qw::write_file_whole(file, "on"));
  EXPECT_EQ(qw::read_text_file(file, qw::ONE_VALUE_FILE_CAP), "on");
  // The literal is split because a hex escape takes in every hex digit that follows, and the f
  // would become part of it. The byte FF is not valid UTF-8: the text reader refuses the file,
  // while the byte reader returns it unchanged.
  ASSERT_TRUE(qw::write_file_whole(file, std::string("o\xff" "f")));
  EXPECT_EQ(qw::read_text_file(file, qw::ONE_VALUE_FILE_CAP), std::nullopt);
  EXPECT_EQ(qw::read_file_bytes(file, qw::ONE_VALUE_FILE_CAP), std::string("o\xff" "f"));
  EXPECT_EQ(qw::read_text_file(root_, qw::ONE_VALUE_FILE_CAP), std::nullopt);  // a folder is not a file
  // A write does not create the missing parent folder; it reports failure.
  EXPECT_FALSE(qw::write_file_whole(root_ / "missing" / "f.txt", "x"));
}

}  // namespace
