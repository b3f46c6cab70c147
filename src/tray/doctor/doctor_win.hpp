// The "--doctor" mode: runs every check, then prints and logs the report.
#pragma once

namespace qw {

// Runs beside a tray instance: no window, no thread, nothing changed but
// doctor-tmp.txt and the tray log. 1 when a line is an issue, else 0.
int run_doctor();

}  // namespace qw
