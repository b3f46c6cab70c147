/*
 * Locates files in the program folder and runs commands whose output is read back from such a
 * file.
 */
#include <windows.h>

#include "core/child_process.hpp"
#include "core/file_io.hpp"
#include "core/state_files.hpp"
#include "tray/defaults/captured_query_win.hpp"
#include "tray/defaults/network_defaults.hpp"

namespace qw {
namespace {

// A high surrogate and the low one after it are skipped as a pair, so D83D DE00 passes while DE00
// alone fails.
bool is_valid_utf16(const std::wstring& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

}  // namespace

CaptureFile program_folder_file(const char* name) {
  const std::filesystem::path full = exe_dir() / name;
  // A lone surrogate has no UTF-8 form, so the bare name serves as both path and command text.
  if (!is_valid_utf16(full.native())) return {name, name};
  return {full, path_to_utf8(full)};
}

// The old file is deleted first so that an earlier run's output is not taken for this one's.
std::string run_captured_query(const std::string& line, const CaptureFile& file) {
  ::DeleteFileW(file.path.c_str());
  run_hidden(line, DEFAULTS_QUERY_TIMEOUT_MS);
  return read_text_file(file.path).value_or(std::string());
}

bool file_info_readable(const std::filesystem::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) != 0;
}

}  // namespace qw
