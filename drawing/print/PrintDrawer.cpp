// The paged document: pages, their header and footer, and the blocks printed page by page.
#include "drawing/print/PrintDrawer.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "common/convert/text/TimeText.h"
#include "common/session/Session.h"
#include "common/types/Config.h"
#include "drawing/FontManager.h"
#include "drawing/TextBlock.h"
#include "runtime/Ostream.h"

PrintDrawer::PrintDrawer(Session* session, string const& title, bool landscape)
    : session_(session), title_(title), landscape_(landscape) {}

void PrintDrawer::addBlock(IPrintBlock* block) {
  if (block)
    blocks_.push_back(block);
}

Point PrintDrawer::pageSize() const {
  return landscape_ ? Point{841, 595} : Point{595, 841};
}

ref_ptr<ScaledFont> PrintDrawer::reportFont() {
  FontManager* fonts = session_ ? getFontManager(session_) : nullptr;
  Config* config = session_ ? session_->getConfig() : nullptr;
  if (!fonts || !config)
    return nullptr;
  return fonts->getFontForRecord(config->reportFont);
}

uint32_t PrintDrawer::serverLocalTime() {
  Config* config = session_ ? session_->getConfig() : nullptr;
  return config ? config->getServerLocalTime() : uint32_t(time(nullptr));
}

void PrintDrawer::draw(cairo_t* cr, Point size) {
  pages_ = 0;
  ref_ptr<ScaledFont> font = reportFont();
  if (!font)
    return;
  cairo_set_scaled_font(cr, font->getCairoFont());
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, font->getHeight() * 0.05);
  Rect area = Rect::fromSize(size);
  printHeader(cr, font, area);
  for (uint32_t i = 0; i < blocks_.size(); ++i) {
    bool freshPage = false;
    for (;;) {
      Rect before = area;
      cairo_save(cr);
      cout << "r " << area.left << "," << area.top << "*" << area.width() << "," << area.height() << '\n';
      bool full = blocks_[i]->print(cr, font, area);
      cairo_restore(cr);
      if (!full)
        break;
      // A block that cannot print anything even on an empty page would ask for pages for ever
      // (a report font too large for the page): it is given up.
      if (freshPage && area.top == before.top) {
        cout << "PrintDrawer: a block does not fit on an empty page of \"" << title_ << "\"\n";
        break;
      }
      cairo_show_page(cr);
      area = Rect::fromSize(size);
      printHeader(cr, font, area);
      freshPage = true;
    }
  }
}

void PrintDrawer::printHeader(cairo_t* cr, ScaledFont* font, Rect& area) {
  ++pages_;
  area = Rect(area.left + margin, area.top + margin, area.right - margin, area.bottom - margin);
  int h = int(font->getHeight());
  if (area.height() < 3 * h)
    return;
  // One line's limit: a line is the font's whole height, and the truncated height held none,
  // so the header and the footer were never printed.
  int oneLine = int(std::ceil(font->getHeight()));
  char page[32];
  snprintf(page, sizeof page, "%s %u", "page", unsigned(pages_));
  TextBlock pageText;
  (void)pageText.setText(font, page, area.width(), oneLine);
  int pageWidth = pageText.getSize().x;
  pageText.draw(cr, area.left, area.top, 1);
  TextBlock titleText;
  (void)titleText.setText(font, title_, area.width() - pageWidth, oneLine);
  titleText.draw(cr, area.left, area.top, 0);
  TextBlock timeText;
  (void)timeText.setText(font, formatDateTime(serverLocalTime(), 0), area.width(), oneLine);
  timeText.draw(cr, area.left, area.bottom - h, 1);
  area.top += 3 * h / 2;
  area.bottom -= 3 * h / 2;
}
