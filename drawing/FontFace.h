// FontFace and ScaledFont: the counted cairo font objects that the font manager hands out. A face
// is a family in one style; a scaled font is a face at one pixel size with full hinting, and
// answers the metrics and text widths that layouts and text blocks need. GUI thread only.
#pragma once

#include <cairo.h>

#include "base/RefCounted.h"
#include "base/Text.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class FontFace : public RefCounted {
 public:
  // Takes over the caller's reference to the face (null: a face that draws nothing).
  explicit FontFace(cairo_font_face_t* face) : face_(face) {}

  virtual cairo_font_face_t* getCairoFace() const { return face_; }
  // Sets the face and the pixel size on the context; the font's height, truncated (0 without a
  // face).
  virtual int apply(cairo_t* cr, double size);

 protected:
  ~FontFace() override;

 private:
  cairo_font_face_t* face_;
};

class ScaledFont : public RefCounted {
 public:
  // Takes over the caller's reference to the scaled font.
  explicit ScaledFont(cairo_scaled_font_t* font) : font_(font) {}

  virtual cairo_scaled_font_t* getCairoFont() const { return font_; }
  // Both from the font's extents, read on first use and kept.
  virtual double getAscent();
  virtual double getHeight();
  // The ink width of the text. Invalid UTF-8 is replaced first: handed on as it is it would put
  // the shared scaled font into cairo's error state and stop all later text in it.
  virtual double getTextWidth(string const& text);
  // Lines split at "\r\n": the widest line's width and the number of lines times the height,
  // both truncated.
  virtual Point measure(string const& text);

  // The ink box of each code point of a well-formed UTF-8 text laid out in a row from x = 0:
  // the ink width of any run of them is the span of their boxes, as cairo's text extents
  // compute it. False when the font cannot lay out the text.
  struct ClusterInk {
    unsigned byte;  // where the code point starts
    double left;    // +infinity for a code point without ink (a blank)
    double right;   // -infinity without ink
  };
  [[nodiscard]] virtual bool clusterInk(string const& text, vector<ClusterInk>& out);

 protected:
  ~ScaledFont() override;

 private:
  void readExtents();

  cairo_scaled_font_t* font_;
  double ascent_ = 0;
  double height_ = 0;
  bool extentsRead_ = false;
};
