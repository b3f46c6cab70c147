#include "core/support/write_access.hpp"

#include <gtest/gtest.h>

#include "sddl_reader.hpp"

namespace {

constexpr const char* USER = "S-1-5-21-1004336348-1177238915-682003330-1001";
constexpr const char* OTHER_USER = "S-1-5-21-1004336348-1177238915-682003330-1002";
constexpr const char* TI = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

std::string with(const char* sddl) {
  std::string text = sddl;
  for (const auto& [name, sid] : {std::pair{"{user}", USER}, {"{other}", OTHER_USER}, {"{ti}", TI}}) {
    for (std::size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, std::string(name).size(), sid);
  }
  return text;
}

TEST(WriteAccess, DescriptorsAsWindowsWritesThem) {
  struct Case {
    const char* name;
    const char* sddl;  // {user}, {other}, {ti} stand for those SIDs
    std::optional<std::string> outsider;
  } cases[] = {
      {"the user's profile, inherited",
       "O:{user}D:(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;FA;;;{user})", std::nullopt},
      {"a folder made directly under C:\\",
       "O:{user}D:(A;OICIID;FA;;;BA)(A;OICIID;FA;;;SY)(A;OICIID;0x1200a9;;;BU)"
       "(A;ID;0x1301bf;;;AU)(A;OICIIOID;SDGXGWGR;;;AU)",
       "S-1-5-11"},
      {"a folder under Program Files",
       "O:BAD:(A;ID;FA;;;{ti})(A;CIIOID;GA;;;{ti})(A;ID;FA;;;SY)(A;OICIIOID;GA;;;SY)"
       "(A;ID;FA;;;BA)(A;OICIIOID;GA;;;BA)(A;ID;0x1200a9;;;BU)(A;OICIIOID;GXGR;;;BU)"
       "(A;ID;0x1200a9;;;AC)(A;OICIIOID;GXGR;;;AC)",
       std::nullopt},
      {"a folder under Program Files, with its creator owner entry",
       "O:BAD:(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;OICIIOID;GA;;;CO)", "S-1-3-0"},
      {"Users may create files in it", "O:{user}D:P(A;OICI;FA;;;{user})(A;;0x1200ab;;;BU)",
       "S-1-5-32-545"},
      {"only children would be Authenticated Users' to change",
       "O:{user}D:P(A;OICI;FA;;;{user})(A;OICIIO;0x1301bf;;;AU)", "S-1-5-11"},
      {"Everyone may write, as Wine shows a folder of mode 777",
       "O:{user}D:(A;OICI;FA;;;SY)(A;OICI;FA;;;{user})(A;OICI;0x1301ff;;;WD)", "S-1-1-0"},
      {"Everyone may read, as Wine shows a folder of mode 755",
       "O:{user}D:(A;OICI;FA;;;SY)(A;OICI;FA;;;{user})(A;OICI;0x1200a9;;;WD)", std::nullopt},
      {"no access list at all", "O:{user}D:NO_ACCESS_CONTROL", "S-1-1-0"},
      {"an empty access list: nobody but the owner", "O:{user}D:P", std::nullopt},
      {"another user owns it", "O:{other}D:P(A;;FA;;;{user})", OTHER_USER},
      {"another user may only read", "O:{user}D:P(A;;FA;;;{user})(A;;FR;;;{other})", std::nullopt},
      {"another user may change the access rights", "O:{user}D:P(A;;FA;;;{user})(A;;WD;;;{other})",
       OTHER_USER},
      {"another user may change the attributes only", "O:{user}D:P(A;;FA;;;{user})(A;;CR;;;{other})",
       OTHER_USER},
      {"another user may delete it", "O:{user}D:P(A;;FA;;;{user})(A;;SD;;;{other})", OTHER_USER},
      {"a generic write right", "O:{user}D:P(A;;FA;;;{user})(A;;GW;;;IU)", "S-1-5-4"},
      {"a denied write grants nothing", "O:{user}D:P(D;;FW;;;WD)(A;;FA;;;{user})", std::nullopt},
      {"a denied write does not cancel an allowed one",
       "O:{user}D:P(D;;FW;;;BU)(A;;FA;;;{user})(A;;FW;;;BU)", "S-1-5-32-545"},
      {"creator owner and owner rights are the user",
       "O:{user}D:P(A;;FA;;;{user})(A;OICIIO;GA;;;CO)(A;;FA;;;OW)", std::nullopt},
      {"owner rights of another owner", "O:{other}D:P(A;;FA;;;OW)", OTHER_USER},
      {"creator group, which becomes the creator's primary group",
       "O:{user}D:P(A;OICI;FA;;;{user})(A;OICIIO;FA;;;CG)", "S-1-3-1"},
      {"creator group with write rights only", "O:{user}D:P(A;;FA;;;{user})(A;OICIIO;FW;;;CG)",
       "S-1-3-1"},
      {"creator group that may only read", "O:{user}D:P(A;;FA;;;{user})(A;OICIIO;FR;;;CG)",
       std::nullopt},
      {"creator owner where SYSTEM owns the folder", "O:SYD:P(A;;FA;;;{user})(A;OICIIO;GA;;;CO)",
       "S-1-3-0"},
      {"an owner outside is named before any entry", "O:{other}D:P(A;;FA;;;WD)", OTHER_USER},
      {"the first outsider in list order", "O:{user}D:P(A;;FW;;;BU)(A;;FW;;;WD)", "S-1-5-32-545"},
      {"a conditional entry may allow", "O:{user}D:P(A;;FA;;;{user})(XA;;FW;;;AU)", "S-1-5-11"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qw::outside_writer(qw::test::read_sddl(with(c.sddl)), USER), c.outsider) << c.name;
  }
}

TEST(WriteAccess, ProtectedFolderDescriptorLetsOnlyTheThreeIn) {
  const std::string sddl = qw::protected_folder_sddl(USER);
  EXPECT_EQ(sddl, std::string("D:P(A;OICI;FA;;;") + USER + ")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)");
  const qw::SecurityRecord record = qw::test::read_sddl("O:" + std::string(USER) + sddl);
  ASSERT_EQ(record.dacl.size(), 3u);
  EXPECT_EQ(qw::outside_writer(record, USER), std::nullopt);
  // Judged for another user, the same folder is the first user's.
  EXPECT_EQ(qw::outside_writer(record, OTHER_USER), USER);
}

}  // namespace
