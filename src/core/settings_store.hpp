// settings.txt in the state folder, with a per-process one-second cache.
#pragma once

#include <string_view>

#include "core/file_io.hpp"
#include "settings.hpp"

namespace qw {

NativePath settings_path();
SettingsList load_settings();
// Thread-safe; reads the file at most once per wall-clock second.
bool setting_enabled(std::string_view key);
// Changes the one line that lookups honour for key (render_saved_settings);
// ignores keys outside the table; failures are absorbed.
void save_setting(std::string_view key, bool value);

}  // namespace qw
