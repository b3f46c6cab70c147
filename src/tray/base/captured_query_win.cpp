#include "tray/base/captured_query_win.hpp"

#include <windows.h>

#include "core/domain/state_files_win.hpp"
#include "core/support/child_process_win.hpp"
#include "core/support/file_io.hpp"
#include "core/support/text.hpp"

namespace qw {
namespace {

// An unpaired surrogate does not survive the trip through UTF-8.
bool is_valid_unicode(const std::wstring& text) {
  return utf8_to_wide(wide_to_utf8(std::wstring_view(text))) == text;
}

}  // namespace

CaptureFile program_folder_file(const char* name) {
  const NativePath full = child_path(exe_dir(), name);
  if (!is_valid_unicode(full)) return {path_from_utf8(name), name};
  return {full, path_to_utf8(full)};
}

std::string run_captured_query(const std::string& line, const CaptureFile& file) {
  ::DeleteFileW(file.path.c_str());
  run_hidden(line, CAPTURED_QUERY_TIMEOUT_MS);
  return read_text_file(file.path, TOOL_OUTPUT_CAP).value_or(std::string());
}

bool file_info_readable(const NativePath& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) != 0;
}

}  // namespace qw
