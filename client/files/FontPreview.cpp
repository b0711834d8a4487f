// The font preview's lines.
#include "client/files/FontPreview.h"

#include <cairo.h>

#include "common/convert/text/NumberText.h"
#include "drawing/FontManager.h"
#include "gui/window/WindowClasses.h"
#include "platform/CairoDc.h"
#include "runtime/Ostream.h"

namespace {

// Draws one sample line for each size in this table, using the cairo face that the session's font
// manager gives for the file's id. setFile only keeps the file and invalidates the window; the
// face is looked up again at each paint. If the manager, the file, its id or the face is lacking,
// a short text is drawn instead. The table gives both the text and the font size of a line, so the
// two are matched by index.
constexpr int previewSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72};

}  // namespace

FontPreview::FontPreview(IBase* parent, Session* session) : session_(session) {
  window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE, 0, false, true);
}

void FontPreview::setFile(File* file) {
  file_ = file;
  if (window_)
    window_->invalidate(false);
}

bool FontPreview::hasFace() {
  FontManager* fonts = getFontManager(session_);
  if (!fonts || !file_ || file_->getId() == BaseObject::noId)
    return false;
  ref_ptr<FontFace> face = fonts->getFileFace(file_->getId());
  return face && face->getCairoFace();
}

vector<string> FontPreview::sampleLines() {
  vector<string> lines;
  for (int size : previewSizes) {
    string line = formatUnsigned(uint32_t(size), 10);
    line += " The quick brown fox jumps over the lazy dog. 1234567890";
    lines.push_back(line);
  }
  return lines;
}

Point FontPreview::getPreferredSize(int widthHint, int heightHint) {
  // The hints can raise the minimum of 160 by 120 but not lower it: hints of 300 and 50 give 300
  // by 120.
  return Point{widthHint > 160 ? widthHint : 160, heightHint > 120 ? heightHint : 120};
}

bool FontPreview::onMessage(UINT msg, WPARAM, LPARAM, LRESULT* result) {
  if (msg != WM_PAINT || !window_)
    return false;
  paint();
  *result = 0;
  return true;
}

void FontPreview::paint() {
  paintBuffered(window_, [this](DC* dc, Rect const& client) {
    fillWithColor(dc, client, Color(COLOR_WINDOW));
    drawSunkenFrame(dc, client);
    FontManager* fonts = getFontManager(session_);
    ref_ptr<FontFace> face =
        fonts && file_ && file_->getId() != BaseObject::noId ? fonts->getFileFace(file_->getId()) : nullptr;
    // A face object alone is not enough, as it may hold no cairo face; hasFace makes the same
    // test.
    if (!face || !face->getCairoFace()) {
      dc->setBkMode(TRANSPARENT);
      dc->setTextColor(Color(COLOR_WINDOWTEXT));
      dc->drawText(client, "No preview", DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      return;
    }
    cairo_t* cr = platform::cairoForDc(dc->getHandle());
    if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
      cout << "cairo_create: " << cairo_status_to_string(cr ? cairo_status(cr) : CAIRO_STATUS_NULL_POINTER)
           << endl;
      return;
    }
    cairo_save(cr);
    // The clip lies one pixel inside the client area, which keeps the text off the frame. Lines
    // that are too long or too low are cut off here, not wrapped or scrolled.
    cairo_rectangle(cr, client.left + 1, client.top + 1, client.width() - 2, client.height() - 2);
    cairo_clip(cr);
    cairo_translate(cr, 5.5, 5.5);
    cairo_set_font_face(cr, face->getCairoFace());
    cairo_set_source_rgb(cr, 0, 0, 0);
    vector<string> lines = sampleLines();
    for (uint32_t i = 0; i < lines.size(); ++i) {
      // The size has to be set before the extents are read, since they depend on it. The baseline
      // then goes ascent below the line's top, and the origin moves down by the line's height, so
      // each line starts at y 0.
      cairo_set_font_size(cr, previewSizes[i]);
      cairo_font_extents_t extents;
      cairo_font_extents(cr, &extents);
      cairo_move_to(cr, 0, extents.ascent);
      cairo_show_text(cr, lines[i].c_str());
      cairo_translate(cr, 0, extents.height);
    }
    cairo_restore(cr);
  });
}

FontPreview* createFontPreview(IBase* parent, Session* session) {
  return controlOrNull(new FontPreview(parent, session));
}
