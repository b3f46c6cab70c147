// The "--doctor" mode: runs every check, then prints and logs the report.
#pragma once

#include <string>
#include <vector>

namespace qw {

// Runs beside a tray instance: no window, no thread, nothing changed but
// doctor-tmp.txt and the tray log. elevated_apps: the matched apps the guard
// cannot close or freeze, "{image} pid {pid}" each. 1 when a line is an
// issue, else 0.
int run_doctor(const std::vector<std::string>& elevated_apps);

}  // namespace qw
