#include "core/support/write_access_win.hpp"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include "core/support/handles_win.hpp"
#include "core/support/text.hpp"

namespace qw {
namespace {

std::optional<std::string> sid_text(PSID sid) {
  wchar_t* text = nullptr;
  if (sid == nullptr || !::ConvertSidToStringSidW(sid, &text)) return std::nullopt;
  const ScopedLocalMemory owned(text);
  return wide_to_utf8(std::wstring_view(text));
}

// "DOMAIN\name" (just "name" for Everyone and the like), or the SID itself
// for an account the system cannot name.
std::string account_name(const std::string& sid) {
  PSID binary = nullptr;
  if (!::ConvertStringSidToSidW(utf8_to_wide(sid).c_str(), &binary)) return sid;
  const ScopedLocalMemory owned(binary);
  wchar_t name[256], domain[256];
  DWORD name_size = 256, domain_size = 256;
  SID_NAME_USE use;
  if (!::LookupAccountSidW(nullptr, binary, name, &name_size, domain, &domain_size, &use)) return sid;
  std::wstring full = domain_size != 0 ? std::wstring(domain) + L"\\" : std::wstring();
  return wide_to_utf8(std::wstring_view(full + name));
}

std::optional<SecurityRecord> read_security(const NativePath& path) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                              nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  const ScopedLocalMemory owned(descriptor);
  SecurityRecord record;
  record.owner = sid_text(owner).value_or(std::string());
  record.has_dacl = dacl != nullptr;
  for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!::GetAce(dacl, i, &ace)) return std::nullopt;
    const auto* header = static_cast<const ACE_HEADER*>(ace);
    // The allowing kinds a file can carry; a conditional one may allow too.
    const bool allow = header->AceType == ACCESS_ALLOWED_ACE_TYPE ||
                       header->AceType == ACCESS_ALLOWED_CALLBACK_ACE_TYPE;
    const bool deny = header->AceType == ACCESS_DENIED_ACE_TYPE ||
                      header->AceType == ACCESS_DENIED_CALLBACK_ACE_TYPE;
    if (!allow && !deny) continue;  // object and audit kinds: nothing for files
    const auto* entry = static_cast<const ACCESS_ALLOWED_ACE*>(ace);  // same layout as denied
    const auto sid = sid_text(const_cast<DWORD*>(&entry->SidStart));
    if (!sid) return std::nullopt;
    record.dacl.push_back({allow, entry->Mask, *sid});
  }
  return record;
}

}  // namespace

std::optional<std::string> current_user_sid() {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return std::nullopt;
  const ScopedHandle token(raw);
  alignas(TOKEN_USER) BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD size = 0;
  if (!::GetTokenInformation(token.get(), TokenUser, buffer, sizeof buffer, &size)) {
    return std::nullopt;
  }
  return sid_text(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
}

unsigned long create_protected_folder(const NativePath& path) {
  const auto user = current_user_sid();
  if (!user) return ::GetLastError() ? ::GetLastError() : ERROR_INVALID_SID;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
          utf8_to_wide(protected_folder_sddl(*user)).c_str(), SDDL_REVISION_1, &descriptor,
          nullptr)) {
    return ::GetLastError();
  }
  const ScopedLocalMemory owned(descriptor);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  return ::CreateDirectoryW(path.c_str(), &attributes) ? ERROR_SUCCESS : ::GetLastError();
}

AccessVerdict judge_write_access(const NativePath& path) {
  const auto user = current_user_sid();
  const auto record = read_security(path);
  if (!user || !record) return {};
  const auto outsider = outside_writer(*record, *user);
  if (!outsider) return {AccessVerdict::OnlyTrusted, {}};
  return {AccessVerdict::Outsider, account_name(*outsider)};
}

}  // namespace qw
