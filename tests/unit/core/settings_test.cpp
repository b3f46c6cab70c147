/*
 * Checks reading on/off switches from key=value text and writing them back from the parsed list.
 * Lookups take the last entry of a key or else its default. A save here starts from the list and
 * not from the file's text, so it builds new text in table order and carries over neither comments
 * nor unknown keys.
 */
#include "core/settings.hpp"

#include <gtest/gtest.h>

namespace {

bool lookup(const std::string& file, const char* key) {
  return qw::lookup_setting(qw::parse_settings(file), key);
}

TEST(Settings, TableOrderAndDefaults) {
  const char* keys[] = {"kill_on_off", "close_while_off", "ask_keep_closed", "auto_enable",
                        "dns_watch",   "enforce_defaults", "banner",         "renew_countdown"};
  // Ends the test when the counts differ, before the loop uses an index of one array on the other.
  ASSERT_EQ(std::size(qw::SETTING_DEFS), std::size(keys));
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    EXPECT_STREQ(qw::SETTING_DEFS[i].key, keys[i]);
    EXPECT_TRUE(lookup("", keys[i])) << keys[i];
  }
  EXPECT_FALSE(lookup("", "unknown_key"));
  // Index 4 is dns_watch, whose place the loop above has just checked.
  EXPECT_STREQ(qw::SETTING_DEFS[4].description,
               "Auto-enable on claude.ai / anthropic.com DNS lookups");
}

struct LookupCase {
  const char* file;
  bool banner;
};

TEST(Settings, LookupRules) {
  const LookupCase cases[] = {
      {"BANNER=off\n", true},                 // keys are case-sensitive
      {"banner = Off\n", false},              // blanks and value case ignored
      {"banner=off\nbanner=yes\n", false},    // last wins, yes is off
      {"banner=off\nbanner=1\n", true},
      {"banner:off\n", true},                 // no "=": ignored
      {"banner=\n", false},                   // empty value is off
      {"banner=TRUE", true},                  // last line without LF counts
      {"banner=off\r\n", false},              // CR before LF dropped
      {"banner=on\r", true},                  // a lone CR at the end stays in the value
      {"banner=on=off\n", false},             // split at the first "="
      {"  banner\t=\ton  \n", true},
  };
  // For the text banner=off, then banner=1, the later line wins and 1 counts as on, so the lookup
  // gives true. The row with a colon yields no entry, which leaves the default, on.
  for (const auto& c : cases) {
    EXPECT_EQ(lookup(c.file, "banner"), c.banner) << "file: [" << c.file << "]";
  }
}

TEST(Settings, ParseKeepsOrderDuplicatesAndUnknownKeys) {
  const auto list = qw::parse_settings("foo=on\n# comment\nbanner=off\nbanner=on\n\n");
  // Must hold before the entries are indexed. The unknown foo is still in the list at this stage.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], (std::pair<std::string, bool>{"foo", true}));
  EXPECT_EQ(list[1], (std::pair<std::string, bool>{"banner", false}));
  EXPECT_EQ(list[2], (std::pair<std::string, bool>{"banner", true}));
}

TEST(Settings, SaveRewritesInTableOrder) {
  const auto list = qw::parse_settings("foo=on\n# a comment\nbanner=off\nkill_on_off=yes\n");
  // The yes was parsed as off, so kill_on_off is written as off. The new dns_watch line lands
  // between the two older switches because the table puts it there, although banner stood first in
  // the input.
  EXPECT_EQ(qw::render_saved_settings(list, "dns_watch", false),
            "kill_on_off=off\ndns_watch=off\nbanner=off\n");
}

TEST(Settings, SaveKeepsFirstOfDuplicatesAndReplacesTheSavedKey) {
  // Each key is written once: banner from its first entry, off, and renew_countdown from the value
  // being saved, whatever its two entries say.
  const auto list = qw::parse_settings("banner=off\nbanner=on\nrenew_countdown=off\nrenew_countdown=on\n");
  EXPECT_EQ(qw::render_saved_settings(list, "renew_countdown", true),
            "banner=off\nrenew_countdown=on\n");
}

TEST(Settings, SaveOfFreshFileHoldsOnlyTheToggledSwitch) {
  // An empty list stands for a file that does not exist yet; switches without an entry are not
  // written out.
  EXPECT_EQ(qw::render_saved_settings({}, "banner", false), "banner=off\n");
}

TEST(Settings, SaveRefusesKeysOutsideTheTable) {
  // The result is no text at all, which differs from an empty text.
  EXPECT_EQ(qw::render_saved_settings({}, "foo", true), std::nullopt);
  EXPECT_EQ(qw::render_saved_settings({}, "Banner", true), std::nullopt);
}

}  // namespace
