// The operations on the state files (state_files.hpp): their folder and
// paths as this program sees them, reads and writes. Best effort: no
// operation reports an error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/domain/state_files.hpp"
#include "core/support/file_io.hpp"

namespace qw {

// Folder of the running executable, "." when it cannot be determined.
NativePath exe_dir();
// May create %USERPROFILE%\.quillon-watch; decided afresh on every call.
NativePath state_dir();
NativePath proxy_state_path();
NativePath pinned_ip_path();
NativePath exit_ip_cache_path();
NativePath pinned_ipv6_path();
NativePath exit_ipv6_cache_path();

std::optional<std::string> read_pinned_ip();
// None also for a damaged file: then every IPv6 answer counts as a bypass.
std::optional<std::string> read_pinned_ipv6();
bool proxy_marked_off();
void write_proxy_state(bool on);
std::optional<std::int64_t> read_renew_deadline();
std::string tunnel_task_name();
// Wall clock in Unix seconds; 0 before 1970.
std::int64_t unix_now();

// An environment variable as UTF-8, or none when unset or not valid Unicode.
std::optional<std::string> read_env_var(const char* name);

}  // namespace qw
