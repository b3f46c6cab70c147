#include "tray/icon/icon_pixels.hpp"

#include <cmath>
#include <cstdlib>

namespace qw {
namespace {

bool power_symbol(int dx, int dy, int y) {
  const float r = std::sqrt(static_cast<float>(dx * dx + dy * dy));
  const bool ring = r >= 9.0f && r <= 12.0f;
  if (std::abs(dx) <= 2 && y >= 3) return y <= 12 || ring;
  // The gap at the top of the ring, around the bar.
  return ring && !(y <= 9 && std::abs(dx) <= 4);
}

bool three_dots(int dx, int dy) {
  for (const int c : {-9, 0, 9}) {
    if ((dx - c) * (dx - c) + dy * dy <= 9) return true;
  }
  return false;
}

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
      std::uint8_t* p = &bytes[static_cast<std::size_t>(((ICON_SIZE - 1 - y) * ICON_SIZE + x) * 4)];
      p[0] = white ? 255 : bg.b;
      p[1] = white ? 255 : bg.g;
      p[2] = white ? 255 : bg.r;
      p[3] = 255;
    }
  }
  return bytes;
}

}  // namespace qw
