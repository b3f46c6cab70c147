// The scripts of scripts/ as the installer embeds them byte for byte: their
// bytes, their lines, and lookups of the lines the suite depends on.
#pragma once

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qw::script_files {

inline std::string path_of(const std::string& name) {
  return std::string(QW_SCRIPTS_DIR) + "/" + name;
}

// Empty when the file is missing.
inline std::string bytes_of(const std::string& name) {
  std::ifstream in(path_of(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines without their ends; a CR or LF of a faulty end stays in its line.
inline std::vector<std::string> lines_of(const std::string& name) {
  const std::string bytes = bytes_of(name);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The index of the first line equal to want at or after from, or npos.
inline std::size_t find_line(const std::vector<std::string>& lines, const std::string& want,
                             std::size_t from = 0) {
  if (from >= lines.size()) return std::string::npos;
  const auto found = std::find(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(), want);
  return found == lines.end() ? std::string::npos
                              : static_cast<std::size_t>(found - lines.begin());
}

inline std::size_t count_lines(const std::vector<std::string>& lines, const std::string& want) {
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), want));
}

}  // namespace qw::script_files
