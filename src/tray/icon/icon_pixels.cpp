/*
 * Decides for each pixel of a 32 x 32 grid whether it belongs to a state's white figure, and turns
 * those decisions into bytes. icon_dib_bytes takes the grid one to one and ico_file_bytes wraps
 * that result in an .ico container, while icon_picture averages the grid over the pixels of the
 * size asked for. They share icon_pixel_is_white, so a changed figure shows in the tray icon and
 * in the icon file alike.
 */
#include "tray/icon/icon_pixels.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/support/dpi.hpp"

namespace qw {
namespace {

// dx and dy are offsets from the centre (16, 16), y is the plain row. The bar fills columns 14 to
// 18 in rows 3 to 12; further down those columns are white only where the ring crosses them, in
// rows 25 to 28.
bool power_symbol(int dx, int dy, int y) {
  const float r = std::sqrt(static_cast<float>(dx * dx + dy * dy));
  const bool ring = r >= 9.0f && r <= 12.0f;
  if (std::abs(dx) <= 2 && y >= 3) return y <= 12 || ring;
  // The gap at the top of the ring, around the bar.
  return ring && !(y <= 9 && std::abs(dx) <= 4);
}

// Dots of radius 3 around columns 7, 16 and 25 of row 16, tested on squared distances.
bool three_dots(int dx, int dy) {
  for (const int c : {-9, 0, 9}) {
    if ((dx - c) * (dx - c) + dy * dy <= 9) return true;
  }
  return false;
}

// On a diagonal the two distances are about equal: a difference of up to 2 gives the stroke its
// width, and the larger one, held to 5..11, leaves the centre empty and ends the arms. Offset (8,
// -7) is white, (3, 3) is not.
bool hollow_cross(int dx, int dy) {
  const int ax = std::abs(dx);
  const int ay = std::abs(dy);
  const int m = ax > ay ? ax : ay;
  const int d = std::abs(ax - ay);
  return d <= 2 && m >= 5 && m <= 11;
}

}  // namespace

Rgb icon_background(IconKind kind) {
  switch (kind) {
    case IconKind::On: return {10, 185, 70};
    case IconKind::TurningOn: return {225, 145, 10};
    case IconKind::Off: break;
  }
  return {200, 45, 45};
}

bool icon_pixel_is_white(IconKind kind, int x, int y) {
  const int dx = x - 16;
  const int dy = y - 16;
  switch (kind) {
    case IconKind::On: return power_symbol(dx, dy, y);
    case IconKind::TurningOn: return three_dots(dx, dy);
    case IconKind::Off: break;
  }
  return hollow_cross(dx, dy);
}

namespace {

void put_le(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> ico_file_bytes(IconKind kind) {
  constexpr std::uint32_t header = 6, entry = 16, info = 40;
  constexpr std::uint32_t mask = ICON_SIZE * ICON_SIZE / 8;  // 1 bit, rows of 4 bytes
  const IconDibBytes pixels = icon_dib_bytes(kind);
  // 40 + 4096 + 128 = 4264 bytes, the size the directory entry has to give.
  const std::uint32_t image = info + static_cast<std::uint32_t>(pixels.size()) + mask;
  std::vector<std::uint8_t> out;
  put_le(out, 0, 2);  // reserved
  put_le(out, 1, 2);  // an icon
  put_le(out, 1, 2);  // one image
  out.push_back(ICON_SIZE);
  out.push_back(ICON_SIZE);
  put_le(out, 0, 2);   // no palette, reserved
  put_le(out, 1, 2);   // planes
  put_le(out, 32, 2);  // bits per pixel
  put_le(out, image, 4);
  // The image follows both headers directly, at offset 6 + 16 = 22.
  put_le(out, header + entry, 4);
  // The image: its header says twice the height, for the colour rows and
  // the mask rows that follow them.
  put_le(out, info, 4);
  put_le(out, ICON_SIZE, 4);
  put_le(out, ICON_SIZE * 2, 4);
  put_le(out, 1, 2);
  put_le(out, 32, 2);
  put_le(out, 0, 4);  // BI_RGB
  put_le(out, static_cast<std::uint32_t>(pixels.size()) + mask, 4);
  put_le(out, 0, 4);
  put_le(out, 0, 4);
  put_le(out, 0, 4);
  put_le(out, 0, 4);
  out.insert(out.end(), pixels.begin(), pixels.end());
  out.insert(out.end(), mask, 0);
  return out;
}

IconDibBytes icon_dib_bytes(IconKind kind) {
  IconDibBytes bytes{};
  const Rgb bg = icon_background(kind);
  for (int y = 0; y < ICON_SIZE; ++y) {
    for (int x = 0; x < ICON_SIZE; ++x) {
      const bool white = icon_pixel_is_white(kind, x, y);
      // Picture row 0 goes to the last memory row, from byte 31 * 32 * 4 = 3968.
      std::uint8_t* p = &bytes[static_cast<std::size_t>(((ICON_SIZE - 1 - y) * ICON_SIZE + x) * 4)];
      p[0] = white ? 255 : bg.b;
      p[1] = white ? 255 : bg.g;
      p[2] = white ? 255 : bg.r;
      p[3] = 255;
    }
  }
  return bytes;
}

namespace {

// How much of pixel t of a row of size pixels lies over source pixel s of
// the 32-pixel row, in units where a built pixel is 32 long and a source
// pixel size long: both rows then span 32 x size units.
struct Overlap {
  int source;
  int length;
};

// One list per built pixel, used for rows and columns alike since the picture is square. At size
// 20, pixel 1 spans 32..64 and takes 8 units of source 1, 20 of source 2 and 4 of source 3. The
// lengths of one list always add up to 32.
std::vector<std::vector<Overlap>> overlaps(int size) {
  std::vector<std::vector<Overlap>> rows(static_cast<std::size_t>(size));
  for (int t = 0; t < size; ++t) {
    const int begin = t * ICON_SIZE;
    const int end = begin + ICON_SIZE;
    for (int s = begin / size; s * size < end; ++s) {
      const int length = std::min(end, (s + 1) * size) - std::max(begin, s * size);
      if (length > 0) rows[static_cast<std::size_t>(t)].push_back({s, length});
    }
  }
  return rows;
}

// white_area runs from 0 to 32 * 32 = 1024, and the added half rounds to nearest: background 10
// under figure 255 at area 512 gives 133.
std::uint8_t blend(std::uint8_t background, std::uint8_t figure, int white_area) {
  constexpr int whole = ICON_SIZE * ICON_SIZE;
  return static_cast<std::uint8_t>((background * (whole - white_area) + figure * white_area +
                                    whole / 2) / whole);
}

}  // namespace

int tray_icon_size(unsigned dpi, int small_icon_metric) {
  if (usable_dpi(dpi) <= BASE_DPI) return ICON_SIZE;
  // An unknown metric falls back to 16 scaled; the clamp then holds for either source, so a metric
  // of 300 gives 256.
  const int size = small_icon_metric > 0 ? small_icon_metric : scale_to_dpi(16, dpi);
  return std::clamp(size, MIN_ICON_SIZE, MAX_ICON_SIZE);
}

IconPalette state_palette(IconKind kind) { return {icon_background(kind), {255, 255, 255}}; }

IconPalette high_contrast_palette(Rgb window, Rgb window_text) { return {window, window_text}; }

IconPicture icon_picture(IconKind kind, int size) {
  return icon_picture(kind, size, state_palette(kind));
}

IconPicture icon_picture(IconKind kind, int size, const IconPalette& palette) {
  // Clamped before anything is sized by it; the caller reads the size really used from the
  // returned picture.
  size = std::clamp(size, MIN_ICON_SIZE, MAX_ICON_SIZE);
  const auto spans = overlaps(size);
  const Rgb bg = palette.background;
  const Rgb fg = palette.figure;
  IconPicture picture{size, std::vector<std::uint8_t>(static_cast<std::size_t>(size * size * 4))};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int white = 0;
      for (const Overlap& row : spans[static_cast<std::size_t>(y)]) {
        for (const Overlap& column : spans[static_cast<std::size_t>(x)]) {
          if (icon_pixel_is_white(kind, column.source, row.source)) {
            // At size 16 four source pixels lie under each built one, each worth 16 * 16 = 256 of
            // the 1024.
            white += row.length * column.length;
          }
        }
      }
      std::uint8_t* p =
          &picture.bytes[static_cast<std::size_t>(((size - 1 - y) * size + x) * 4)];
      p[0] = blend(bg.b, fg.b, white);
      p[1] = blend(bg.g, fg.g, white);
      p[2] = blend(bg.r, fg.r, white);
      p[3] = 255;
    }
  }
  return picture;
}

}  // namespace qw
