/*
 * Reads and edits the text of settings.txt without touching the disk. parse_settings lists the
 * switches in file order, duplicates included, and lookup_setting searches that list from its end
 * before it turns to the table. A save goes through render_saved_settings, which changes one line
 * and keeps the encoding. find_honoured_line must split lines and trim keys just as parse_settings
 * does, or a save would change another line than the one lookups read.
 */
#include "core/domain/settings.hpp"

#include <cstdint>

#include "core/support/case_fold.hpp"
#include "core/support/text.hpp"

namespace qw {

// Keys must match exactly, case included. The pointer is into the constant table, so it stays
// valid.
const SettingDef* find_setting_def(std::string_view key) {
  for (const SettingDef& def : SETTING_DEFS) {
    if (key == def.key) return &def;
  }
  return nullptr;
}

SettingsList parse_settings(std::string_view text) {
  SettingsList list;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // end < text.size() means that an LF was found: a CR that ends the whole text stays in the
    // line.
    if (!line.empty() && line.back() == '\r' && end < text.size()) line.remove_suffix(1);
    start = next;

    // The first "=" splits the line: "a=b=on" has the key "a" and the value "b=on", which is off.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string key(trim(line.substr(0, eq)));
    const std::string value = to_lower_ascii(trim(line.substr(eq + 1)));
    // Any other value, an empty one included, is off even where the default is on: "notify=yes"
    // switches notify off.
    list.emplace_back(key, value == "1" || value == "true" || value == "on");
  }
  return list;
}

bool lookup_setting(const SettingsList& list, std::string_view key) {
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (it->first == key) return it->second;
  }
  const SettingDef* def = find_setting_def(key);
  return def != nullptr && def->default_on;
}

namespace {

// The line of the last occurrence of key, as parse_settings splits lines
// (a CR before the LF is not part of it): its first byte and its end.
bool find_honoured_line(std::string_view text, std::string_view key, std::size_t& begin,
                        std::size_t& end) {
  bool found = false;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t lf = text.find('\n', start);
    std::size_t stop = lf == std::string_view::npos ? text.size() : lf;
    // stop > start keeps the look back inside the line; on an empty first line it would fall
    // before the text.
    if (lf != std::string_view::npos && stop > start && text[stop - 1] == '\r') --stop;
    const std::string_view line = text.substr(start, stop - start);
    const std::size_t eq = line.find('=');
    if (eq != std::string_view::npos && trim(line.substr(0, eq)) == key) {
      // The search goes on after a match, so a later line overwrites an earlier one and the last
      // remains.
      begin = start, end = stop, found = true;
    }
    start = lf == std::string_view::npos ? text.size() : lf + 1;
  }
  return found;
}

std::string edit_text(std::string text, std::string_view key, bool value) {
  std::string line(key);
  line += value ? "=on" : "=off";
  std::size_t begin = 0, end = 0;
  // The range leaves out the line end: in "notify=1\r\n" the eight characters before the CR become
  // "notify=off". Whatever stood after the "=" goes with them.
  if (find_honoured_line(text, key, begin, end)) return text.replace(begin, end - begin, line);
  // One CR LF anywhere decides for CR LF; a new file gets LF.
  const char* eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  // An unfinished last line is closed first, or the new key would run on from its value.
  if (!text.empty() && text.back() != '\n') text += eol;
  text += line;
  text += eol;
  return text;
}

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

// UTF-8 to UTF-16 code units, as bytes in the order the byte-order mark says.
std::string utf16_bytes(std::string_view utf8, bool little_endian) {
  std::string out;
  const auto unit = [&](std::uint32_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += little_endian ? lo : hi;
    out += little_endian ? hi : lo;
  };
  unit(0xFEFF);
  for (const wchar_t w : utf8_to_wide(utf8)) {
    const auto cp = static_cast<std::uint32_t>(w);
    if (cp > 0xFFFF) {  // only where wchar_t holds whole code points
      // A surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give D83D and
      // whose lower ten bits 0x200 give DE00.
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> render_saved_settings(const std::optional<std::string>& file,
                                                 std::string_view key, bool value) {
  // save_setting makes this test itself beforehand, so that it can take none from here to mean a
  // file that does not decode.
  if (find_setting_def(key) == nullptr) return std::nullopt;
  if (!file) return edit_text(std::string(), key, value);
  // A file that does not decode in its own encoding is not ours to mend: a
  // UTF-8 rewrite of a damaged UTF-16 file would turn it all into noise.
  const std::optional<std::string> text = decode_text_file(*file);
  if (!text) return std::nullopt;
  const std::string_view bytes = *file;
  // The byte-order marks as decode_text_file reads them.
  const std::string_view bom = bytes.substr(0, 3) == UTF8_BOM ? UTF8_BOM : std::string_view();
  const std::string_view rest = bytes.substr(bom.size());
  // UTF-16 is edited as decoded text and encoded again. The first byte tells the order, and
  // utf16_bytes writes the mark itself.
  if (rest.substr(0, 2) == "\xFF\xFE" || rest.substr(0, 2) == "\xFE\xFF") {
    return std::string(bom) + utf16_bytes(edit_text(*text, key, value), rest[0] == '\xFF');
  }
  // Here the file's own bytes are edited, so those outside the line stay exactly as they were.
  return std::string(bom) + edit_text(std::string(rest), key, value);
}

const char* setting_save_failure_text(SettingSave outcome) {
  switch (outcome) {
    case SettingSave::Saved: return "";
    case SettingSave::Unreadable: return "settings.txt could not be read";
    case SettingSave::Undecodable: return "settings.txt is not valid text in its encoding";
    case SettingSave::NotWritten: return "settings.txt could not be written";
    case SettingSave::UnknownKey: return "not a setting";
  }
  return "";
}

}  // namespace qw
