// Who besides this user can change a file or folder: the judgement of its
// security descriptor, and the protected descriptor the installer gives the
// folders it creates. Another user who can change the program folder or the
// state files can change what runs as this user, or what the programs
// believe about the tunnel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

// Rights that change an object or what it holds: write, append (or create
// files and folders in a folder), extended attributes, attributes, delete
// children, delete, change the access rights or the owner, and the generic
// rights that include them.
inline constexpr std::uint32_t CHANGE_RIGHTS = 0x2 | 0x4 | 0x10 | 0x40 | 0x100 | 0x10000 |
                                               0x40000 | 0x80000 | 0x10000000 | 0x40000000;

inline constexpr const char* SID_SYSTEM = "S-1-5-18";
inline constexpr const char* SID_ADMINISTRATORS = "S-1-5-32-544";
// The operating system's own servicing account, owner of the system's files.
inline constexpr const char* SID_TRUSTED_INSTALLER =
    "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
inline constexpr const char* SID_CREATOR_OWNER = "S-1-3-0";
inline constexpr const char* SID_CREATOR_GROUP = "S-1-3-1";
inline constexpr const char* SID_OWNER_RIGHTS = "S-1-3-4";

struct AccessEntry {
  bool allow;          // an allowing entry; denying ones grant nothing
  std::uint32_t mask;  // the rights it names
  std::string sid;     // "S-1-…"
};

// The owner and the access list of a descriptor, SIDs as text.
struct SecurityRecord {
  std::string owner;
  bool has_dacl = true;  // false: no access list at all, so everyone may do anything
  std::vector<AccessEntry> dacl;
};

// The first account other than user_sid, SYSTEM, Administrators and the
// system's servicing account that can change the object, as a SID; none when
// there is no such account. An owner outside them counts (an owner can
// always change the access rights); so does an entry that only children
// inherit (files created there later would be theirs to change). Denying
// entries are not weighed against allowing ones: an allowed change counts.
// "Creator group" entries count as outside writers (the group that stands in
// for it holds other users), and so do "creator owner" ones unless the
// user owns the object.
std::optional<std::string> outside_writer(const SecurityRecord& record, std::string_view user_sid);

// The descriptor of folders the installer creates: this user, SYSTEM and
// Administrators with full access, inherited by everything inside, nothing
// inherited from above.
std::string protected_folder_sddl(std::string_view user_sid);

// What a path's descriptor says (judge_write_access, write_access_win.hpp).
struct AccessVerdict {
  enum Kind { OnlyTrusted, Outsider, Unreadable } kind = Unreadable;
  std::string who;  // Outsider: the account's name, "DOMAIN\name" or the SID
};

}  // namespace qw
