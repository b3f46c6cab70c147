// What Windows says about pixel density. The programs declare per-monitor
// awareness, so a window's DPI is that of the monitor it is on.
#pragma once

#include <windows.h>

namespace qw {

// The window's DPI (GetDpiForWindow, Windows 10 1607 and later), else the
// screen's (LOGPIXELSY); 96 when neither answers.
unsigned window_dpi(HWND window);

// GetSystemMetricsForDpi where Windows has it, else the metric at the
// system's DPI.
int system_metric_for_dpi(int index, unsigned dpi);

}  // namespace qw
