/*
 * Asks Windows for pixel density through two user32 functions looked up at run time, so a program
 * still starts where they do not exist. Both public functions read one table, filled on first use,
 * and fall back to older calls when their entry is null.
 */
#include "core/support/dpi_win.hpp"

#include "core/support/dpi.hpp"
#include "core/support/handles_win.hpp"

namespace qw {
namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);

// Both arrived with Windows 10 1607; resolved once, null on older systems.
struct DpiCalls {
  GetDpiForWindowFn dpi_for_window = nullptr;
  GetSystemMetricsForDpiFn metrics_for_dpi = nullptr;
};

template <typename Fn>
Fn resolve(HMODULE module, const char* name) {
  return module == nullptr
             ? nullptr
             : reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

const DpiCalls& dpi_calls() {
  // A static local is initialised once even when several threads arrive together, and is only read
  // afterwards.
  static const DpiCalls calls = [] {
    const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    DpiCalls found;
    found.dpi_for_window = resolve<GetDpiForWindowFn>(user32, "GetDpiForWindow");
    found.metrics_for_dpi = resolve<GetSystemMetricsForDpiFn>(user32, "GetSystemMetricsForDpi");
    return found;
  }();
  return calls;
}

}  // namespace

unsigned window_dpi(HWND window) {
  if (dpi_calls().dpi_for_window != nullptr) {
    const UINT dpi = dpi_calls().dpi_for_window(window);
    // Zero means the window handle was not valid; the screen's figure then stands in.
    if (dpi != 0) return dpi;
  }
  ScopedGetDC screen(nullptr);
  const int dpi = screen.get() == nullptr ? 0 : ::GetDeviceCaps(screen.get(), LOGPIXELSY);
  return dpi > 0 ? static_cast<unsigned>(dpi) : BASE_DPI;
}

int system_metric_for_dpi(int index, unsigned dpi) {
  if (dpi_calls().metrics_for_dpi != nullptr) return dpi_calls().metrics_for_dpi(index, dpi);
  return ::GetSystemMetrics(index);
}

}  // namespace qw
