// Paths in the platform's own form and whole-file reads and writes. Every
// state file is read whole and replaced whole in one step; failures are
// absorbed. The platform's own calls are in file_io_win.cpp and, for the
// host, file_io_posix.cpp.
// Built on the C runtime alone: the standard library's streams and
// filesystem would bring about a megabyte of locale code to each program.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace qw {

// UTF-16 on Windows, bytes elsewhere.
#ifdef _WIN32
using NativePath = std::wstring;
#else
using NativePath = std::string;
#endif

// Path from UTF-8 text and back, whatever the host's native encoding.
NativePath path_from_utf8(std::string_view utf8);
std::string path_to_utf8(const NativePath& path);
// dir and name with one separator between them (Windows' rules on Windows).
NativePath child_path(const NativePath& dir, std::string_view utf8_name);
// The folder part ("C:\" for "C:\a.exe", "C:\d" for "C:\d\a.exe"), or none
// when the path names no folder.
std::optional<NativePath> folder_of(const NativePath& path);
// Anything of that name: a file, a folder, a file that cannot be read.
bool path_exists(const NativePath& path);
// The file opened to read its bytes, or null; the caller closes it.
std::FILE* open_for_reading(const NativePath& path);

// Every read names the most its file can sensibly hold: a file past that
// (a runaway writer, a hostile one) counts as damaged, as one that cannot
// be read does, and is never loaded into memory whole.
inline constexpr std::size_t ONE_VALUE_FILE_CAP = 4 * 1024;     // a word, an address, a number
inline constexpr std::size_t HAND_WRITTEN_FILE_CAP = 16 * 1024; // settings, lists users edit
inline constexpr std::size_t ID_LIST_FILE_CAP = 64 * 1024;      // process lists the tray keeps
inline constexpr std::size_t TOOL_OUTPUT_CAP = 1024 * 1024;     // a system tool's output, a config

// The raw bytes, or none when the file cannot be opened or read or holds
// more than max_bytes.
std::optional<std::string> read_file_bytes(const NativePath& path, std::size_t max_bytes);
// The content when it is readable, within max_bytes and valid UTF-8, else none.
std::optional<std::string> read_text_file(const NativePath& path, std::size_t max_bytes);
// A file that users write by hand: also UTF-8 after a byte-order mark and
// UTF-16 after its byte-order mark, as UTF-8; none when unreadable or
// longer than max_bytes.
std::optional<std::string> read_hand_written_file(const NativePath& path, std::size_t max_bytes);
// Writes bytes to a fresh file beside path and swaps it in for path in one
// step, so that a reader, or a power loss, finds the old content or the new,
// never a part of either. 0 on success, else the system's error code; a
// failure keeps the old file and takes the fresh one away again.
unsigned long replace_file(const NativePath& path, std::string_view bytes);
// replace_file as a bool: false on any failure.
inline bool write_file_whole(const NativePath& path, std::string_view bytes) {
  return replace_file(path, bytes) == 0;
}

// The fresh file of a replacement: "{path}.{writer}.tmp" beside the target,
// where writer is the writing thread's id, which no other live thread or
// process shares, so that two writers of one file never meet in it.
NativePath temporary_path(const NativePath& path, unsigned long writer);
// Whether name, a file beside the one named target_name, is one of its fresh
// files (which a writer killed between its write and its swap leaves).
bool is_temporary_of(const NativePath& target_name, const NativePath& name);
// A fresh file older than this is a leftover, never one being written.
inline constexpr long long STALE_TEMPORARY_SECS = 60;
// Deletes the fresh files of path last written at least min_age_secs ago
// (or as far in the future: a clock set back). Best effort.
void remove_leftover_temporaries(const NativePath& path, long long min_age_secs);

}  // namespace qw
