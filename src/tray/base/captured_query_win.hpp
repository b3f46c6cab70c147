// A query whose output cmd.exe redirects into a file of the program folder,
// read back as text. Used by the defaults check and the doctor.
#pragma once

#include <string>

#include "core/support/file_io.hpp"

namespace qw {

// Each query's time-out: a command that hangs is left behind after it.
inline constexpr unsigned CAPTURED_QUERY_TIMEOUT_MS = 8000;

struct CaptureFile {
  NativePath path;           // where the program deletes and reads it
  std::string command_text;  // the same file as command lines name it
};

// The file in the program folder; the bare name (the current folder) when
// that path is not valid Unicode and so cannot be written into a command
// line.
CaptureFile program_folder_file(const char* name);

// Deletes the file (a failure is ignored), runs the line hidden with the
// query time-out and returns the file's text: empty when it cannot be read
// or is not UTF-8. The file is left in place.
std::string run_captured_query(const std::string& line, const CaptureFile& file);

// True when the file's information can be read (it exists and is
// accessible).
bool file_info_readable(const NativePath& path);

}  // namespace qw
