// One move-only owner per kind of OS handle, each with its own invalid value
// and close function. Include only from OS-layer files.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <utility>

namespace qw {

template <typename Traits>
class Scoped {
 public:
  using Handle = typename Traits::Handle;

  Scoped() noexcept : handle_(Traits::invalid()) {}
  explicit Scoped(Handle handle) noexcept : handle_(handle) {}
  ~Scoped() { reset(); }
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;
  Scoped(Scoped&& other) noexcept : handle_(other.release()) {}
  Scoped& operator=(Scoped&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }

  Handle get() const noexcept { return handle_; }
  bool valid() const noexcept { return handle_ != Traits::invalid(); }
  explicit operator bool() const noexcept { return valid(); }
  // The caller takes the handle over: dropping it would leak it.
  [[nodiscard]] Handle release() noexcept { return std::exchange(handle_, Traits::invalid()); }
  // The close keeps the thread's last error, which the caller may be about
  // to read for the call that failed just before.
  void reset(Handle handle = Traits::invalid()) noexcept {
    Handle old = std::exchange(handle_, handle);
    if (old == Traits::invalid()) return;
    const DWORD error = ::GetLastError();
    Traits::close(old);
    ::SetLastError(error);
  }

 private:
  Handle handle_;
};

// Processes, threads, mutexes, events: creation fails with null.
struct KernelHandleTraits {
  using Handle = HANDLE;
  static Handle invalid() noexcept { return nullptr; }
  static void close(Handle h) noexcept { ::CloseHandle(h); }
};
// Files and Toolhelp snapshots: creation fails with INVALID_HANDLE_VALUE.
struct FileHandleTraits {
  using Handle = HANDLE;
  static Handle invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void close(Handle h) noexcept { ::CloseHandle(h); }
};
// Directory listings from FindFirstFileW.
struct FindTraits {
  using Handle = HANDLE;
  static Handle invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void close(Handle h) noexcept { ::FindClose(h); }
};
// Memory the system allocated for the caller (security descriptors, SID
// strings), given back with LocalFree.
struct LocalMemoryTraits {
  using Handle = HLOCAL;
  static Handle invalid() noexcept { return nullptr; }
  static void close(Handle h) noexcept { ::LocalFree(h); }
};
struct RegKeyTraits {
  using Handle = HKEY;
  static Handle invalid() noexcept { return nullptr; }
  static void close(Handle h) noexcept { ::RegCloseKey(h); }
};
struct SocketTraits {
  using Handle = SOCKET;
  static Handle invalid() noexcept { return INVALID_SOCKET; }
  static void close(Handle h) noexcept { ::closesocket(h); }
};
template <typename T>
struct GdiObjectTraits {
  using Handle = T;
  static Handle invalid() noexcept { return nullptr; }
  static void close(Handle h) noexcept { ::DeleteObject(h); }
};
// FindFirstChangeNotificationW fails with INVALID_HANDLE_VALUE.
struct ChangeNotificationTraits {
  using Handle = HANDLE;
  static Handle invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void close(Handle h) noexcept { ::FindCloseChangeNotification(h); }
};
struct MenuTraits {
  using Handle = HMENU;
  static Handle invalid() noexcept { return nullptr; }
  static void close(Handle h) noexcept { ::DestroyMenu(h); }
};

using ScopedHandle = Scoped<KernelHandleTraits>;
using ScopedFile = Scoped<FileHandleTraits>;
using ScopedSnapshot = Scoped<FileHandleTraits>;
using ScopedFind = Scoped<FindTraits>;
using ScopedLocalMemory = Scoped<LocalMemoryTraits>;
using ScopedRegKey = Scoped<RegKeyTraits>;
using ScopedSocket = Scoped<SocketTraits>;
using ScopedBitmap = Scoped<GdiObjectTraits<HBITMAP>>;
using ScopedFont = Scoped<GdiObjectTraits<HFONT>>;
using ScopedBrush = Scoped<GdiObjectTraits<HBRUSH>>;
using ScopedMenu = Scoped<MenuTraits>;
using ScopedChangeNotification = Scoped<ChangeNotificationTraits>;

// A window's DC from GetDC, given back with ReleaseDC.
class ScopedGetDC {
 public:
  explicit ScopedGetDC(HWND hwnd) noexcept : hwnd_(hwnd), dc_(::GetDC(hwnd)) {}
  ~ScopedGetDC() {
    if (dc_) ::ReleaseDC(hwnd_, dc_);
  }
  ScopedGetDC(const ScopedGetDC&) = delete;
  ScopedGetDC& operator=(const ScopedGetDC&) = delete;
  HDC get() const noexcept { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
};

// BeginPaint/EndPaint for one WM_PAINT.
class ScopedPaint {
 public:
  explicit ScopedPaint(HWND hwnd) noexcept : hwnd_(hwnd) { dc_ = ::BeginPaint(hwnd, &ps_); }
  ~ScopedPaint() { ::EndPaint(hwnd_, &ps_); }
  ScopedPaint(const ScopedPaint&) = delete;
  ScopedPaint& operator=(const ScopedPaint&) = delete;
  HDC dc() const noexcept { return dc_; }

 private:
  HWND hwnd_;
  PAINTSTRUCT ps_{};
  HDC dc_;
};

// Puts the previously selected GDI object back into the DC.
class ScopedSelectObject {
 public:
  ScopedSelectObject(HDC dc, HGDIOBJ object) noexcept
      : dc_(dc), previous_(::SelectObject(dc, object)) {}
  ~ScopedSelectObject() {
    if (previous_ && previous_ != HGDI_ERROR) ::SelectObject(dc_, previous_);
  }
  ScopedSelectObject(const ScopedSelectObject&) = delete;
  ScopedSelectObject& operator=(const ScopedSelectObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

}  // namespace qw
