#include <cstring>

#include "core/win/handles.hpp"
#include "tray/icon/icon_pixels_win.hpp"
#include "tray/shell/tray_log_win.hpp"

namespace qw {

HICON draw_state_icon(IconKind kind) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = ICON_SIZE;
  info.bmiHeader.biHeight = ICON_SIZE;  // positive: bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;

  void* bits = nullptr;
  win::ScopedBitmap colour;
  {
    win::ScopedGetDC screen(nullptr);
    colour.reset(::CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  }
  if (!colour || bits == nullptr) {
    tray_log("CreateDIBSection failed \u2014 tray icon will be blank");
    return nullptr;
  }
  const IconDibBytes pixels = icon_dib_bytes(kind);
  std::memcpy(bits, pixels.data(), pixels.size());
  ::GdiFlush();

  const unsigned char mask_bits[ICON_SIZE * ICON_SIZE / 8] = {};
  win::ScopedBitmap mask(::CreateBitmap(ICON_SIZE, ICON_SIZE, 1, 1, mask_bits));

  ICONINFO icon{};
  icon.fIcon = TRUE;
  icon.hbmMask = mask.get();
  icon.hbmColor = colour.get();
  // The icon copies both bitmaps; ours are deleted on return.
  return ::CreateIconIndirect(&icon);
}

}  // namespace qw
