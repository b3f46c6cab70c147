/*
 * Checks how on/off switches are read from key=value text and how one switch is saved back into
 * the bytes of an existing file. Reading goes through parse_settings, which yields a list in file
 * order, and lookup_setting, which answers from that list or from the default. Saving goes through
 * render_saved_settings, which edits the old text and returns the whole new text, or nothing when
 * it refuses. The save tests hold both sides together: the line that a lookup honours is the line
 * that a save changes.
 */
#include "core/domain/settings.hpp"

#include <gtest/gtest.h>

namespace {

// Parses the text afresh on each call, so no row can affect the next. A false result can mean a
// switch that is off or a key that the table does not hold.
bool lookup(const std::string& file, const char* key) {
  return qw::lookup_setting(qw::parse_settings(file), key);
}

TEST(Settings, TableOrderAndDefaults) {
  const char* keys[] = {"kill_on_off", "close_while_off", "ask_keep_closed", "auto_enable",
                        "dns_watch",   "enforce_defaults", "banner",         "renew_countdown",
                        "ipv6_check",  "notify"};
  // Has to stop the test on a mismatch, because the loop below indexes SETTING_DEFS by the length
  // of keys and would run past the end of a shorter table.
  ASSERT_EQ(std::size(qw::SETTING_DEFS), std::size(keys));
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    EXPECT_STREQ(qw::SETTING_DEFS[i].key, keys[i]);
    // With an empty file the answer can only come from the default, so this pins each listed
    // switch as on by default.
    EXPECT_TRUE(lookup("", keys[i])) << keys[i];
  }
  EXPECT_FALSE(lookup("", "unknown_key"));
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
  // In the row banner=on=off the value is everything after the first equals sign, on=off, which is
  // not a word for on, so the switch reads as off. Only on, 1 and true are shown to switch on; yes
  // and an empty value switch off.
  for (const auto& c : cases) {
    EXPECT_EQ(lookup(c.file, "banner"), c.banner) << "file: [" << c.file << "]";
  }
}

TEST(Settings, ParseKeepsOrderDuplicatesAndUnknownKeys) {
  // Five lines give three entries: the comment and the blank line are dropped, while the unknown
  // foo and both banner lines stay. Choosing between duplicates is left to the lookup.
  const auto list = qw::parse_settings("foo=on\n# comment\nbanner=off\nbanner=on\n\n");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], (std::pair<std::string, bool>{"foo", true}));
  EXPECT_EQ(list[1], (std::pair<std::string, bool>{"banner", false}));
  EXPECT_EQ(list[2], (std::pair<std::string, bool>{"banner", true}));
}

// The file after saving over these bytes (none: no file yet).
std::optional<std::string> saved(std::optional<std::string> file, const char* key, bool value) {
  // An empty optional going in means that no file exists, which differs from an empty file; an
  // empty optional coming out means that the save was refused.
  return qw::render_saved_settings(file, key, value);
}

TEST(Settings, SaveChangesOnlyTheLineLookupsHonour) {
  // Here want is the complete text after the save, so a row also fails when a line that should be
  // left alone changes. The texts are C strings and end at the first NUL, which is why the UTF-16
  // cases have tests of their own.
  struct Case {
    const char* name;
    const char* file;
    const char* key;
    bool value;
    const char* want;
  } cases[] = {
      {"the last of two lines of the key", "close_while_off=off\nclose_while_off=on\n",
       "banner", false, "close_while_off=off\nclose_while_off=on\nbanner=off\n"},
      {"the honoured one is the one that changes", "banner=off\nbanner=off\n", "banner", true,
       "banner=off\nbanner=on\n"},
      {"comments and unknown keys stay", "# mine\nfoo=on\n\nbanner = Off\nzz\n", "banner", true,
       "# mine\nfoo=on\n\nbanner=on\nzz\n"},
      {"a key spelt with blanks and another case of value", "  dns_watch\t=  YES  \n",
       "dns_watch", false, "dns_watch=off\n"},
      {"a key in another letter case is another key", "BANNER=off\n", "banner", false,
       "BANNER=off\nbanner=off\n"},
      {"CR LF lines keep their CR LF", "foo=1\r\nbanner=on\r\n# end\r\n", "banner", false,
       "foo=1\r\nbanner=off\r\n# end\r\n"},
      {"a new key gets the file's CR LF", "foo=1\r\n", "banner", false,
       "foo=1\r\nbanner=off\r\n"},
      {"a last line without line end gets one first", "foo=1", "banner", false,
       "foo=1\nbanner=off\n"},
      {"a CR LF file without a last line end", "a=1\r\nfoo=1", "banner", true,
       "a=1\r\nfoo=1\r\nbanner=on\r\n"},
      {"the honoured line without line end keeps none", "a=1\nbanner=on", "banner", false,
       "a=1\nbanner=off"},
      {"an empty file", "", "kill_on_off", false, "kill_on_off=off\n"},
      {"a UTF-8 byte-order mark stays first", "\xEF\xBB\xBF" "banner=off\n", "banner", true,
       "\xEF\xBB\xBF" "banner=on\n"},
  };
  // With banner=off on two lines and a save of on, only the second line changes, since the last
  // one wins on reading; changing the first alone would leave the switch off. A rewritten line
  // loses its odd blanks and letter case but keeps its own line end.
  for (const auto& c : cases) {
    EXPECT_EQ(saved(std::string(c.file), c.key, c.value), std::string(c.want)) << c.name;
  }
}

// A literal's bytes, NULs included.
template <std::size_t N>
std::string raw(const char (&bytes)[N]) {
  // N counts the terminating NUL that the compiler adds, so one is taken off. Building the string
  // from the pointer alone would stop at the first NUL, which in little-endian UTF-16 is the
  // second byte of the first ASCII character.
  return std::string(bytes, N - 1);
}

TEST(Settings, SaveKeepsUtf16WithItsByteOrderMark) {
  // "rem=ü\r\nbanner=on\r\n" in UTF-16, both byte orders.
  const std::string le = raw("\xFF\xFE" "r\0e\0m\0=\0\xFC\0\r\0\n\0b\0a\0n\0n\0e\0r\0=\0o\0n\0\r\0\n\0");
  const std::string le_off =
      raw("\xFF\xFE" "r\0e\0m\0=\0\xFC\0\r\0\n\0b\0a\0n\0n\0e\0r\0=\0o\0f\0f\0\r\0\n\0");
  // Going from on to off adds one character, thus two bytes, and the mark, the ü and the CR LF
  // must come through unchanged.
  EXPECT_EQ(saved(le, "banner", false), le_off);
  std::string be = le, be_off = le_off;
  for (std::string* s : {&be, &be_off}) {
    // Swapping the two bytes of each unit turns the little-endian text into big-endian, its mark
    // FF FE into FE FF included. The bound i + 1 keeps the second index inside the string.
    for (std::size_t i = 0; i + 1 < s->size(); i += 2) std::swap((*s)[i], (*s)[i + 1]);
  }
  EXPECT_EQ(saved(be, "banner", false), be_off);
  // A character beyond the first plane travels as a surrogate pair.
  const std::string pair = raw("\xFF\xFE" "x\0=\0\x3D\xD8\x00\xDE\n\0");
  // The old text has no banner line, so the save appends one in the same encoding, with the plain
  // LF that the file already uses.
  EXPECT_EQ(saved(pair, "banner", true), pair + raw("b\0a\0n\0n\0e\0r\0=\0o\0n\0\n\0"));
}

TEST(Settings, SaveRefusesAFileThatDoesNotDecodeInItsOwnEncoding) {
  const struct {
    const char* name;
    // A std::string rather than a pointer, because some of these texts contain NUL bytes.
    std::string file;
  } cases[] = {
      {"UTF-16 with a lone surrogate in a comment",
       raw("\xFF\xFE" "#\0\x00\xD8\n\0b\0a\0n\0n\0e\0r\0=\0o\0n\0\n\0")},
      {"UTF-16 with an odd last byte", raw("\xFF\xFE" "b\0a\0n\0n\0e\0r\0=\0o\0n\0\n")},
      {"UTF-16 big-endian with a lone low surrogate", raw("\xFE\xFF" "\xDC\x00\0\n")},
      {"UTF-8 with a byte that is not UTF-8", "x=\xFF\nbanner=on\n"},
      {"UTF-8 after its byte-order mark, cut inside a character", "\xEF\xBB\xBF" "x=\xC3"},
  };
  // The damage need not touch the switch being saved. In the first row the unit D800 in a comment
  // is followed by a line feed instead of a low surrogate, and the whole save is refused although
  // the banner line is readable.
  for (const auto& c : cases) {
    EXPECT_EQ(saved(c.file, "banner", false), std::nullopt) << c.name;
  }
}

TEST(Settings, SaveReadsBackAsSavedWithEveryOtherSwitchAsItWas) {
  // Mixes what a save could disturb: an unknown key, a comment, both kinds of line end, and a
  // duplicate whose last line makes auto_enable read as on.
  const std::string file = "banner=off\nfoo=on\nauto_enable=off\r\nauto_enable=on\n# x\n";
  for (const qw::SettingDef& def : qw::SETTING_DEFS) {
    for (const bool value : {false, true}) {
      const auto text = saved(file, def.key, value);
      // Stops here on a refusal, since text is dereferenced below.
      ASSERT_TRUE(text.has_value());
      const auto before = qw::parse_settings(file);
      const auto after = qw::parse_settings(*text);
      for (const qw::SettingDef& other : qw::SETTING_DEFS) {
        // The conversion to std::string makes this compare characters; two plain pointers would be
        // compared by address. The saved key must read as the new value, each other key as it did
        // before.
        const bool want = other.key == std::string(def.key) ? value : qw::lookup_setting(before, other.key);
        EXPECT_EQ(qw::lookup_setting(after, other.key), want) << def.key << " saved, " << other.key;
      }
      // Saving the same value again must give identical bytes, so repeated saves cannot pile up
      // lines.
      EXPECT_EQ(saved(*text, def.key, value), text) << "saved twice: " << def.key;
    }
  }
}

TEST(Settings, SaveOfFreshFileHoldsOnlyTheToggledSwitch) {
  // Switches that are not written keep following their defaults.
  EXPECT_EQ(saved(std::nullopt, "banner", false), "banner=off\n");
}

TEST(Settings, SaveRefusesKeysOutsideTheTable) {
  // Table keys are matched by exact case, so Banner is as unknown as foo, whether or not a file
  // exists.
  EXPECT_EQ(saved(std::nullopt, "foo", true), std::nullopt);
  EXPECT_EQ(saved(std::string("foo=on\n"), "Banner", true), std::nullopt);
}

}  // namespace
