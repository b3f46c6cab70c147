#include "core/support/write_access.hpp"

namespace qw {
namespace {

bool trusted(std::string_view sid, std::string_view user_sid) {
  return sid == user_sid || sid == SID_SYSTEM || sid == SID_ADMINISTRATORS ||
         sid == SID_TRUSTED_INSTALLER;
}

}  // namespace

std::optional<std::string> outside_writer(const SecurityRecord& record, std::string_view user_sid) {
  if (!record.owner.empty() && !trusted(record.owner, user_sid)) return record.owner;
  if (!record.has_dacl) return std::string("S-1-1-0");  // no list: Everyone, for everything
  for (const AccessEntry& entry : record.dacl) {
    if (!entry.allow || (entry.mask & CHANGE_RIGHTS) == 0) continue;
    // On inheritance Windows puts the creator's primary group in place of
    // creator group ("None", "Domain Users"): other users. Creator owner
    // becomes the file's owner, who is this user only where this user owns
    // the folder too.
    if (entry.sid == SID_CREATOR_OWNER && record.owner == user_sid) continue;
    // Owner rights are the owner's, whom the check above judged.
    if (entry.sid == SID_OWNER_RIGHTS) continue;
    if (!trusted(entry.sid, user_sid)) return entry.sid;
  }
  return std::nullopt;
}

std::string protected_folder_sddl(std::string_view user_sid) {
  // P: protected, nothing inherited from the parent; OICI: files and
  // folders inside inherit each entry; FA: full access.
  return "D:P(A;OICI;FA;;;" + std::string(user_sid) + ")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
}

}  // namespace qw
