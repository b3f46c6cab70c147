/*
 * Walks a Toolhelp snapshot of the running processes and matches image names with ASCII case
 * ignored. walk_processes does the reading; the functions after it build on its visitor, which
 * returns false to stop the walk early.
 */
#include <windows.h>
#include <tlhelp32.h>

#include "core/process_list.hpp"
#include "core/text.hpp"
#include "core/win/handles.hpp"

namespace qw {

bool walk_processes(const std::function<bool(const std::string& image, std::uint32_t pid)>& visit) {
  win::ScopedSnapshot snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless dwSize holds the structure's size.
  entry.dwSize = sizeof(entry);
  for (BOOL ok = ::Process32FirstW(snapshot.get(), &entry); ok;
       ok = ::Process32NextW(snapshot.get(), &entry)) {
    std::size_t len = 0;
    while (len < MAX_PATH && entry.szExeFile[len] != L'\0') ++len;
    if (!visit(wide_to_utf8(std::wstring_view(entry.szExeFile, len)), entry.th32ProcessID)) break;
  }
  return true;
}

std::optional<std::vector<std::uint32_t>> snapshot_pids_by_image(std::string_view image) {
  std::vector<std::uint32_t> pids;
  const bool walked = walk_processes([&](const std::string& name, DWORD pid) {
    if (iequals_ascii(name, image)) pids.push_back(pid);
    return true;
  });
  if (!walked) return std::nullopt;
  return pids;
}

// A failed snapshot gives an empty list here, the same as no match; snapshot_pids_by_image tells
// the two apart.
std::vector<std::uint32_t> find_pids_by_image(std::string_view image) {
  return snapshot_pids_by_image(image).value_or(std::vector<std::uint32_t>{});
}

bool any_process_with_image(std::string_view image) {
  bool found = false;
  walk_processes([&](const std::string& name, DWORD) {
    found = iequals_ascii(name, image);
    return !found;
  });
  return found;
}

}  // namespace qw
