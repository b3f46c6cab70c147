#include "core/settings.hpp"

#include "core/text.hpp"

namespace qw {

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
    // The CR is dropped only when an LF follows it, so the last line without one keeps its CR at
    // this point.
    if (!line.empty() && line.back() == '\r' && end < text.size()) line.remove_suffix(1);
    start = next;

    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string key(trim(line.substr(0, eq)));
    const std::string value = to_lower_ascii(trim(line.substr(eq + 1)));
    // Any other value, such as "yes" or nothing, is stored as off and does not fall back to the
    // default.
    list.emplace_back(key, value == "1" || value == "true" || value == "on");
  }
  return list;
}

bool lookup_setting(const SettingsList& list, std::string_view key) {
  // A key outside the table still returns its stored value when the list has it.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (it->first == key) return it->second;
  }
  const SettingDef* def = find_setting_def(key);
  return def != nullptr && def->default_on;
}

std::optional<std::string> render_saved_settings(SettingsList list, std::string_view key,
                                                 bool value) {
  if (find_setting_def(key) == nullptr) return std::nullopt;
  std::erase_if(list, [&](const auto& entry) { return entry.first == key; });
  list.emplace_back(std::string(key), value);
  std::string text;
  for (const SettingDef& def : SETTING_DEFS) {
    for (const auto& [k, on] : list) {
      if (k == def.key) {
        text += k + (on ? "=on\n" : "=off\n");
        break;
      }
    }
  }
  return text;
}

}  // namespace qw
