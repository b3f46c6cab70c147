// Whole-file reads and writes. Every state file is read whole and replaced
// whole; failures are absorbed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qw {

// The raw bytes, or none when the file cannot be opened or read.
std::optional<std::string> read_file_bytes(const std::filesystem::path& path);
// The content when it is readable and valid UTF-8, else none.
std::optional<std::string> read_text_file(const std::filesystem::path& path);
// A file that users write by hand: also UTF-8 after a byte-order mark and
// UTF-16 after its byte-order mark, as UTF-8; none when unreadable.
std::optional<std::string> read_hand_written_file(const std::filesystem::path& path);
// Create or truncate, then write. False on any failure.
bool write_file_whole(const std::filesystem::path& path, std::string_view bytes);
// Path from UTF-8 text and back, whatever the host's native encoding.
std::filesystem::path path_from_utf8(std::string_view utf8);
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace qw
