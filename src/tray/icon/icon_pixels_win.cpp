/*
 * Turns the computed pictures into Windows icon handles and asks the system for what they depend
 * on: the DPI, the small-icon metric and the contrast setting. draw_state_icon copies the
 * picture's bytes into a colour bitmap, pairs it with an empty mask and returns an icon that the
 * caller owns and has to destroy.
 */
#include "tray/icon/icon_pixels_win.hpp"

#include <cstring>
#include <vector>

#include "core/support/dpi_win.hpp"
#include "core/support/handles_win.hpp"
#include "tray/base/tray_log_win.hpp"

namespace qw {

int tray_icon_size_for(HWND window) { return tray_icon_size_for_dpi(window_dpi(window)); }

int tray_icon_size_for_dpi(unsigned dpi) {
  return tray_icon_size(dpi, system_metric_for_dpi(SM_CXSMICON, dpi));
}

bool high_contrast_on() {
  HIGHCONTRASTW contrast{};
  contrast.cbSize = sizeof contrast;
  // A query that fails counts as high contrast off, so the state colours are used.
  return ::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
         (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

IconPalette current_palette(IconKind kind) {
  if (!high_contrast_on()) return state_palette(kind);
  const auto rgb = [](int index) {
    const COLORREF c = ::GetSysColor(index);
    return Rgb{GetRValue(c), GetGValue(c), GetBValue(c)};
  };
  return high_contrast_palette(rgb(COLOR_WINDOW), rgb(COLOR_WINDOWTEXT));
}

HICON draw_state_icon(IconKind kind, int size) { return draw_state_icon(kind, size, state_palette(kind)); }

HICON draw_state_icon(IconKind kind, int size, const IconPalette& palette) {
  const IconPicture picture = icon_picture(kind, size, palette);
  // icon_picture may have clamped the size, and the bitmaps must match the bytes it returned.
  size = picture.size;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = size;
  info.bmiHeader.biHeight = size;  // positive: bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;

  void* bits = nullptr;
  ScopedBitmap colour;
  {
    ScopedGetDC screen(nullptr);
    colour.reset(::CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  }
  if (!colour || bits == nullptr) {
    tray_log("CreateDIBSection failed \u2014 tray icon will be blank");
    return nullptr;
  }
  // The DIB section has the picture's layout, bottom-up with 4 bytes per pixel, so one copy fills
  // it. The flush lets GDI finish with the bitmap around direct access to its memory.
  std::memcpy(bits, picture.bytes.data(), picture.bytes.size());
  ::GdiFlush();

  // All zero: every pixel is the colour section's. Rows of whole 16-bit words.
  const std::vector<unsigned char> mask_bits(static_cast<std::size_t>((size + 15) / 16 * 2 * size));
  // At size 20 a mask row takes 4 bytes, so the buffer holds 80.
  ScopedBitmap mask(::CreateBitmap(size, size, 1, 1, mask_bits.data()));

  ICONINFO icon{};
  icon.fIcon = TRUE;
  icon.hbmMask = mask.get();
  icon.hbmColor = colour.get();
  // The icon copies both bitmaps; ours are deleted on return.
  return ::CreateIconIndirect(&icon);
}

}  // namespace qw
