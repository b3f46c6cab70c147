#include "watcher/banner_look_win.hpp"

#include <string>

#include "core/support/dpi_win.hpp"
#include "core/support/handles_win.hpp"
#include "core/support/text.hpp"
#include "watcher/banner_look.hpp"

namespace qw {
namespace {

static_assert(BANNER_TEXT_FLAGS ==
              (DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS));
static_assert(TITLE_FONT.weight == FW_BOLD && DETAIL_FONT.weight == FW_NORMAL);

HFONT make_font(const BannerFont& at_96, unsigned dpi) {
  const BannerFont font = banner_font(at_96, dpi);
  return ::CreateFontW(font.height, 0, 0, 0, font.weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, BANNER_FONT_FACE);
}

RECT to_rect(const BannerRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

void draw_line(HDC dc, const std::wstring& text, const BannerRect& where) {
  RECT rect = to_rect(where);
  ::DrawTextW(dc, text.c_str(), -1, &rect, BANNER_TEXT_FLAGS);
}

}  // namespace

void paint_banner(HWND window, WatcherShared& shared) {
  ScopedPaint paint(window);
  const HDC dc = paint.dc();
  RECT client{};
  ::GetClientRect(window, &client);

  const BannerColours colours = banner_colours(banner_state_of(shared));
  {
    ScopedBrush background(::CreateSolidBrush(colours.background));
    ::FillRect(dc, &client, background.get());
  }
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, colours.text);

  // Copied under the lock, converted outside it: the poll loop never waits
  // on drawing.
  const BannerText text = banner_text_of(shared);
  const std::wstring title = utf8_to_wide(text.title);
  const std::wstring detail = utf8_to_wide(text.detail);
  // Margins and fonts follow the monitor's DPI as the strip's height does.
  const unsigned dpi = window_dpi(window);
  const BannerLayout layout =
      banner_layout(client.right - client.left, client.bottom - client.top, dpi);

  // Declared before the selection guards, so the previous font is back in the
  // DC before either font is deleted. The detail font gets a guard of its own:
  // when the title font could not be made, the first guard has nothing to put
  // back and the detail font would stay selected, so its delete would fail.
  ScopedFont title_font(make_font(TITLE_FONT, dpi));
  ScopedFont detail_font;
  ScopedSelectObject keep_previous(dc, title_font.get());
  draw_line(dc, title, layout.title);
  detail_font.reset(make_font(DETAIL_FONT, dpi));
  ScopedSelectObject keep_title(dc, detail_font.get());
  draw_line(dc, detail, layout.detail);
}

}  // namespace qw
