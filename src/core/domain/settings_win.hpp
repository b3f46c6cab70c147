// settings.txt in the state folder (settings.hpp), with a per-process
// one-second cache.
#pragma once

#include <string_view>

#include "core/domain/settings.hpp"
#include "core/support/file_io.hpp"

namespace qw {

NativePath settings_path();
SettingsList load_settings();
// Thread-safe; reads the file at most once per wall-clock second.
bool setting_enabled(std::string_view key);

// Changes the one line that lookups honour for key (render_saved_settings);
// keys outside the table change nothing. A file that cannot be read, or
// does not decode, is left as it is.
SettingSave save_setting(std::string_view key, bool value);

}  // namespace qw
