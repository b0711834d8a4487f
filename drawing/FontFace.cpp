// FontFace and ScaledFont (FontFace.h).
#include "drawing/FontFace.h"

#include <cmath>

#include "drawing/TextOps.h"

FontFace::~FontFace() {
  if (face_)
    cairo_font_face_destroy(face_);
}

int FontFace::apply(cairo_t* cr, double size) {
  // Without a face the context is left untouched and keeps the font it had.
  if (!face_)
    return 0;
  cairo_set_font_face(cr, face_);
  cairo_set_font_size(cr, size);
  cairo_font_extents_t extents;
  cairo_font_extents(cr, &extents);
  return int(extents.height);
}

ScaledFont::~ScaledFont() {
  if (font_)
    cairo_scaled_font_destroy(font_);
}

void ScaledFont::readExtents() {
  if (extentsRead_)
    return;
  extentsRead_ = true;
  cairo_font_extents_t extents;
  cairo_scaled_font_extents(font_, &extents);
  ascent_ = extents.ascent;
  height_ = extents.height;
}

double ScaledFont::getAscent() {
  readExtents();
  return ascent_;
}

double ScaledFont::getHeight() {
  readExtents();
  return height_;
}

double ScaledFont::getTextWidth(string const& text) {
  string clean = cleanText(text);
  cairo_text_extents_t extents;
  cairo_scaled_font_text_extents(font_, clean.c_str(), &extents);
  return extents.width;
}

Point ScaledFont::measure(string const& text) {
  vector<string> lines = splitLines(text);
  double width = 0;
  for (string const& line : lines) {
    double w = getTextWidth(line);
    if (w > width)
      width = w;
  }
  // Truncated after multiplying: two lines of height 17.6 give 35, not 34.
  return Point{int(width), int(lines.size() * getHeight())};
}

bool ScaledFont::clusterInk(string const& text, vector<ClusterInk>& out) {
  out.clear();
  cairo_glyph_t* glyphs = nullptr;
  int glyphCount = 0;
  cairo_text_cluster_t* clusters = nullptr;
  int clusterCount = 0;
  cairo_text_cluster_flags_t flags;
  // The null pointers make cairo allocate both arrays, which are freed below.
  cairo_status_t status = cairo_scaled_font_text_to_glyphs(
      font_, 0, 0, text.data(), int(text.size()), &glyphs, &glyphCount, &clusters, &clusterCount, &flags);
  if (status != CAIRO_STATUS_SUCCESS) {
    cout << "ScaledFont: cairo_scaled_font_text_to_glyphs: " << cairo_status_to_string(status) << '\n';
    return false;
  }
  // Both run on across the clusters: byte sums their lengths, glyph indexes the single array in
  // which the glyphs of all clusters follow one another.
  unsigned byte = 0;
  int glyph = 0;
  for (int c = 0; c < clusterCount; ++c) {
    // An empty span: the first glyph with ink replaces both ends, and a cluster without any keeps
    // the infinities, so it widens no run.
    ClusterInk ink{byte, INFINITY, -INFINITY};
    for (int g = 0; g < clusters[c].num_glyphs && glyph < glyphCount; ++g, ++glyph) {
      cairo_text_extents_t e;
      cairo_scaled_font_glyph_extents(font_, &glyphs[glyph], 1, &e);
      // Glyphs without ink add nothing to text extents.
      if (e.width == 0 || e.height == 0)
        continue;
      // The glyph's x already holds its place in the row: x 10, bearing 1 and width 6 span 11 to
      // 17.
      double left = glyphs[glyph].x + e.x_bearing;
      ink.left = std::fmin(ink.left, left);
      ink.right = std::fmax(ink.right, left + e.width);
    }
    out.push_back(ink);
    // A two-byte code point at byte 0 puts the next at 2.
    byte += unsigned(clusters[c].num_bytes);
  }
  cairo_glyph_free(glyphs);
  cairo_text_cluster_free(clusters);
  return true;
}
