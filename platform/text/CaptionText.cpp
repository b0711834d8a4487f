// Caption titles drawn with the text code's own fonts and runs.
#include "platform/text/CaptionText.h"

#include "platform/WinUser.h"
#include "platform/text/LogicalFont.h"
#include "platform/text/TextDraw.h"

namespace platform {

// Draws a window's title as one bold run, clipped to the caption bar; the font is made on the
// first call and kept, and a failure to make it is kept too.
void drawCaptionText(cairo_t* cr, const RECT& box, const std::u16string& title) {
  static std::shared_ptr<LogicalFont> font = [] {
    LOGFONTW log = stockLogFont(17);  // DEFAULT_GUI_FONT's size and family
    log.lfWeight = FW_BOLD;
    std::string error;
    return LogicalFont::create(log, &error);
  }();
  std::shared_ptr<FontFace> face = font ? font->face() : nullptr;
  if (!face || title.empty() || box.right <= box.left || box.bottom <= box.top)
    return;
  RunColours colours;
  colours.text = GetSysColor(COLOR_CAPTIONTEXT);
  cairo_save(cr);
  cairo_rectangle(cr, box.left, box.top, box.right - box.left, box.bottom - box.top);
  cairo_clip(cr);
  // A bar from 10 to 30 with a text height of 16 gives 12. Taller text starts above the bar and is
  // clipped.
  int y = box.top + (box.bottom - box.top - face->metrics().tmHeight) / 2;
  drawRun(cr, *face, title.data(), int(title.size()), box.left + 2, y, colours);
  cairo_restore(cr);
}

}  // namespace platform
