// PrintDrawer: a paged document of print blocks on A4, saved as PDF through the drawer's export.
// Each page carries a header (the title, "page <n>" on the right) and a footer (the server's
// local date and time on the right) in the server configuration's report font; the blocks fill
// the body between them, each continuing on a new page while it says the page is full.
// GUI thread only.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "common/session/Session.h"
#include "drawing/Drawer.h"
#include "drawing/FontFace.h"
#include "drawing/print/PrintBlock.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class Session;

class PrintDrawer : public Drawer {
 public:
  static constexpr int margin = 36;

  // The session gives the report font and the server's time; it may be null (no font: nothing
  // is drawn).
  PrintDrawer(Session* session, string const& title, bool landscape);

  void addBlock(IPrintBlock* block);
  // A4 in points: 595 x 841, or 841 x 595 in landscape.
  Point pageSize() const;
  void draw(cairo_t* cr, Point size) override;

  string const& title() const { return title_; }
  uint32_t pageCount() const { return pages_; }

 protected:
  ~PrintDrawer() override = default;
  // The session's report font; null without a session, a font manager or a usable font.
  virtual ref_ptr<ScaledFont> reportFont();
  // The server's local time as seconds since 1970.
  virtual uint32_t serverLocalTime();

 private:
  // Numbers the page and draws its header and footer; the area becomes the body.
  void printHeader(cairo_t* cr, ScaledFont* font, Rect& area);

  ref_ptr<Session> session_;
  string title_;
  bool landscape_;
  vector<ref_ptr<IPrintBlock>> blocks_;
  uint32_t pages_ = 0;
};
