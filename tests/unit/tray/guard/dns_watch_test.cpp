// The DNS watch's name rules.
#include "tray/guard/dns_watch.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qw {
namespace {

TEST(DnsNames, WatchedDomainsMatchAsSubstringsIgnoringAsciiCase) {
  struct Row {
    std::u16string name;
    bool watched;
  } rows[] = {
      {u"claude.ai", true},
      {u"API.CLAUDE.AI", true},
      {u"statsig.Anthropic.com", true},
      {u"anthropic.com.evil.example", true},
      {u"notclaude.ai", true},
      {u"claude.a", false},
      {u"anthropic.co", false},
      {u"claude-ai.example", false},
      {u"example.org", false},
      {u"", false},
      {u"cl\u0430ude.ai", false},  // a Cyrillic a is not folded
  };
  for (const Row& row : rows) {
    EXPECT_EQ(holds_watched_domain(row.name), row.watched)
        << std::string(row.name.begin(), row.name.end());
  }
}

TEST(DnsNames, NamesAreReadUpTo300CharactersWithoutPassingTheTerminator) {
  std::u16string long_name(400, u'a');
  EXPECT_EQ(bounded_dns_name(long_name.c_str(), 300).size(), 300u);
  EXPECT_EQ(bounded_dns_name(u"short", 300), u"short");
  EXPECT_EQ(bounded_dns_name(u"", 300), u"");
  // A surrogate pair is one character.
  std::u16string pairs;
  for (int i = 0; i < 301; ++i) pairs += u"\U0001F600";
  EXPECT_EQ(bounded_dns_name(pairs.c_str(), 300).size(), 600u);
  // A lone high surrogate before the terminator counts alone.
  const char16_t lone[] = {u'x', 0xD800, 0};
  EXPECT_EQ(bounded_dns_name(lone, 300).size(), 2u);
  // A watched domain beyond the first 300 characters is not seen.
  std::u16string late = std::u16string(295, u'x') + u"claude.ai";
  EXPECT_FALSE(holds_watched_domain(bounded_dns_name(late.c_str(), 300)));
}

TEST(DnsNames, ANameMatchesOncePerOffPeriodAsRead) {
  DnsSeenNames seen;
  EXPECT_TRUE(note_dns_name(u"API.claude.ai", seen));
  EXPECT_FALSE(note_dns_name(u"API.claude.ai", seen));
  // The set keeps the name as read, so another spelling is another name.
  EXPECT_TRUE(note_dns_name(u"api.claude.ai", seen));
  EXPECT_FALSE(note_dns_name(u"example.org", seen));
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen.count("API.claude.ai"), 1u);
}

TEST(DnsNames, TheReasonNamesBothDomains) {
  EXPECT_EQ(dns_lookup_reason(), "claude.ai / anthropic.com DNS lookup detected");
}

}  // namespace
}  // namespace qw
