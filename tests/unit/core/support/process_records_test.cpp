// The system's process list as bytes: records walked within their bounds,
// names compared without conversion.
#include "core/support/process_records.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qw {
namespace {

namespace rec = process_record;

// Records of 0x100 bytes each, the name at the record's end.
struct ListBytes {
  std::vector<std::uint64_t> storage = std::vector<std::uint64_t>(0x400 / 8, 0);
  unsigned char* data() { return reinterpret_cast<unsigned char*>(storage.data()); }

  template <typename T>
  void put(std::size_t at, T value) {
    std::memcpy(data() + at, &value, sizeof value);
  }
  void record(int index, std::uint32_t next, std::uint64_t pid, std::uint32_t session,
              std::uint64_t created, const std::u16string& name) {
    const std::size_t at = static_cast<std::size_t>(index) * 0x100;
    put(at + rec::NEXT_OFFSET, next);
    put(at + rec::PROCESS_ID, pid);
    put(at + rec::SESSION_ID, session);
    put(at + rec::CREATE_TIME, created);
    put(at + rec::NAME_LENGTH, static_cast<std::uint16_t>(name.size() * 2));
    std::memcpy(data() + at + 0xC0, name.data(), name.size() * 2);
    put(at + rec::NAME_BUFFER, reinterpret_cast<std::uint64_t>(data() + at + 0xC0));
  }
  std::vector<ProcessEntry> walk(std::size_t size) {
    std::vector<ProcessEntry> seen;
    walk_process_records(data(), size, [&](const ProcessEntry& e) {
      seen.push_back(e);
      return true;
    });
    return seen;
  }
};

TEST(ProcessRecords, WalksTheLinkedRecords) {
  ListBytes list;
  list.record(0, 0x100, 0, 0, 0, u"");
  list.record(1, 0x200, 4, 1, 77, u"claude.exe");
  list.record(3, 0, 8, 2, 99, u"node.exe");
  list.put(0x300 + rec::PARENT_ID, std::uint64_t{4});
  const std::vector<ProcessEntry> seen = list.walk(0x400);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].image, u"");
  EXPECT_EQ(seen[1].pid, 4u);
  EXPECT_EQ(seen[1].session, 1u);
  EXPECT_EQ(seen[1].created, 77u);
  EXPECT_EQ(seen[1].image, u"claude.exe");
  EXPECT_EQ(seen[2].pid, 8u);
  EXPECT_EQ(seen[2].parent, 4u);
  EXPECT_EQ(seen[1].parent, 0u);
  EXPECT_EQ(seen[2].image, u"node.exe");
}

TEST(ProcessRecords, BadLinksAndNamesEndTheWalkOrReadAsEmpty) {
  ListBytes list;
  list.record(0, 0x300, 4, 1, 1, u"a.exe");  // links past the bytes given
  EXPECT_EQ(list.walk(0x200).size(), 1u);
  list.record(0, 0x10, 4, 1, 1, u"a.exe");  // a link shorter than a record
  EXPECT_EQ(list.walk(0x400).size(), 1u);
  list.record(0, 0, 4, 1, 1, u"a.exe");
  list.put(rec::NAME_BUFFER, std::uint64_t{0x10});  // a name outside the bytes
  ASSERT_EQ(list.walk(0x400).size(), 1u);
  EXPECT_TRUE(list.walk(0x400)[0].image.empty());
  list.record(0, 0, 4, 1, 1, u"a.exe");
  list.put(rec::NAME_LENGTH, std::uint16_t{0x200});  // a name running past the end
  EXPECT_TRUE(list.walk(0x100)[0].image.empty());
  EXPECT_TRUE(list.walk(rec::MIN_SIZE - 1).empty());
}

TEST(ProcessEntry, ImageNamesCompareWholeIgnoringAsciiCase) {
  EXPECT_TRUE(image_is(u"SING-BOX.EXE", "sing-box.exe"));
  EXPECT_TRUE(image_is(u"Claude.exe", "claude.exe"));
  EXPECT_FALSE(image_is(u"sing-box.exe", "sing-box"));
  EXPECT_FALSE(image_is(u"xclaude.exe", "claude.exe"));
  EXPECT_FALSE(image_is(u"claude.ex\u00e9", "claude.exe"));
  EXPECT_FALSE(image_is(u"\u212alaude.exe", "klaude.exe")) << "the Kelvin sign is not K";
  EXPECT_TRUE(image_is(u"CAF\u00e9.exe", "caf\xc3\xa9.exe")) << "non-ASCII names compare as UTF-8";
}

}  // namespace
}  // namespace qw
