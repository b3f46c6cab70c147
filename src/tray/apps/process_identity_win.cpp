#include "tray/apps/process_identity_win.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/support/text.hpp"
#include "tray/apps/native_calls_win.hpp"
#include "tray/apps/process_identity.hpp"

namespace qw {
namespace {

// All of size bytes at address in the other process, or false.
bool read_remote(HANDLE process, std::uint64_t address, void* out, std::size_t size) {
  SIZE_T got = 0;
  return ::ReadProcessMemory(process, reinterpret_cast<LPCVOID>(static_cast<std::uintptr_t>(address)),
                             out, size, &got) &&
         got == size;
}

}  // namespace

std::string process_image_name(HANDLE process) {
  std::vector<wchar_t> path(32768);
  DWORD size = static_cast<DWORD>(path.size());
  if (!::QueryFullProcessImageNameW(process, 0, path.data(), &size)) return {};
  std::wstring_view full(path.data(), size);
  const std::size_t slash = full.find_last_of(L"\\/");
  if (slash != std::wstring_view::npos) full.remove_prefix(slash + 1);
  return wide_to_utf8(full);
}

std::optional<std::string> read_process_command_line(HANDLE process) {
  const NativeProcessCalls& nt = native_process_calls();
  if (nt.query_information == nullptr) return std::nullopt;

  // 1. The PEB's address, from the basic information.
  ProcessBasicInformation basic{};
  ULONG returned = 0;
  if (nt.query_information(process, PROCESS_BASIC_INFORMATION_CLASS, &basic, sizeof basic,
                           &returned) != NT_SUCCESS_STATUS) {
    return std::nullopt;
  }
  const auto peb = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(basic.peb));
  if (!remote_pointer_usable(peb)) return std::nullopt;

  // 2. The ProcessParameters pointer in the PEB.
  std::uint64_t parameters = 0;
  if (!read_remote(process, peb + PEB_PARAMETERS_OFFSET, &parameters, sizeof parameters) ||
      !remote_pointer_usable(parameters)) {
    return std::nullopt;
  }

  // 3. The CommandLine string descriptor, checked against the bounds.
  unsigned char raw[COMMAND_LINE_DESCRIPTOR_BYTES];
  if (!read_remote(process, parameters + PARAMETERS_COMMAND_LINE_OFFSET, raw, sizeof raw)) {
    return std::nullopt;
  }
  const CommandLineDescriptor descriptor = parse_command_line_descriptor(raw);
  const std::optional<std::size_t> units = command_line_units(descriptor);
  if (!units) return std::nullopt;

  // 4. The string itself, into a zeroed buffer of exactly that many units.
  std::u16string text(*units, u'\0');
  if (*units != 0 && !read_remote(process, descriptor.buffer, text.data(), *units * 2)) {
    return std::nullopt;
  }
  return wide_to_utf8(std::u16string_view(text));
}

}  // namespace qw
