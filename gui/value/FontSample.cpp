// The font sample: the record and its cairo painting.
#include "gui/value/FontSample.h"

#include <cairo.h>

#include <cstdlib>

#include "drawing/FontManager.h"
#include "drawing/FontRecord.h"
#include "drawing/TextOps.h"
#include "gui/window/WindowClasses.h"
#include "platform/CairoDc.h"
#include "runtime/Ostream.h"

// Draws a fixed text in the font that a byte record describes, so that a font choice can be seen.
// setValue brings its input to the fixed record length and asks for a repaint; the paint message
// then leads through onMessage to paint, which looks the face up in the session's font manager and
// draws with cairo. The record starts as zero bytes, and getValue hands out the whole record.
FontSample::FontSample(IBase* parent, Session* session) : session_(session), record_(recordSize, uint8_t(0)) {
  window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, false, true);
}

void FontSample::setValue(void const* value) {
  auto const& bytes = *static_cast<vector<uint8_t> const*>(value);
  // Every byte is written, so nothing of an earlier record survives: 10 input bytes fill 0 to 9
  // and clear 10 to 59. Bytes past the record size are dropped.
  for (unsigned i = 0; i < recordSize; ++i)
    record_[i] = i < bytes.size() ? bytes[i] : uint8_t(0);
  if (window_)
    window_->invalidate(false);
}

void FontSample::getValue(void* value) {
  *static_cast<vector<uint8_t>*>(value) = record_;
}

Point FontSample::getPreferredSize(int widthHint, int heightHint) {
  return Point{widthHint > 150 ? widthHint : 150, heightHint > 50 ? heightHint : 50};
}

void FontSample::paint() {
  paintBuffered(window_, [this](DC* dc, Rect const& client) {
    // The background comes before the early returns, so a missing font manager, context or face
    // still leaves a painted grey area.
    fillWithColor(dc, client, Color(COLOR_BTNFACE));
    FontManager* fonts = getFontManager(session_);
    if (!fonts)
      return;
    // The context belongs to the drawing context: only its state is changed, and restored.
    cairo_t* cr = platform::cairoForDc(dc->getHandle());
    // Without a context there is no status to ask for, so the text of the null pointer status is
    // printed.
    if (!cr) {
      cout << "cairo_create: " << cairo_status_to_string(CAIRO_STATUS_NULL_POINTER) << endl;
      return;
    }
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
      cout << "cairo_create: " << cairo_status_to_string(cairo_status(cr)) << endl;
      return;
    }
    // No return may come between save and restore, or the font, size and colour set here would
    // stay in the shared context. A missing face only skips the drawing.
    cairo_save(cr);
    ref_ptr<FontFace> face = fonts->getFontFace(record_);
    if (face && face->getCairoFace()) {
      FontRecord parsed = FontRecord::read(record_);
      // The record's height may be negative (a character height): its size is the magnitude.
      double size = std::abs(double(parsed.height));
      cairo_set_font_face(cr, face->getCairoFace());
      cairo_set_font_size(cr, size);
      cairo_set_source_rgb(cr, 0, 0, 0);
      char const sample[] = "Sample Text";
      // Measured only after face and size are set, because text extents depend on both.
      Point text = measureText(cr, sample);
      // Half of the spare height moves the origin down: a client height of 50 and a text height of
      // 20 give 15.
      showTextCentered(cr, Point{client.left, client.top + (client.height() - text.y) / 2},
                       Point{client.width(), client.height()}, sample);
    }
    cairo_restore(cr);
  });
}

bool FontSample::onMessage(UINT msg, WPARAM, LPARAM, LRESULT* result) {
  if (msg != WM_PAINT || !window_)
    return false;
  paint();
  *result = 0;
  return true;
}

FontSample* createFontSample(IBase* parent, Session* session) {
  return controlOrNull(new FontSample(parent, session));
}
