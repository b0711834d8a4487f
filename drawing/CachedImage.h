// CachedImage: one picture file with up to ten pre-rendered bitmaps of the sizes it was last
// drawn at, so that map items and panels redraw without decoding again; ImageCache gives one per
// file path while that file exists. Vector targets (PDF, PostScript, SVG) get the picture itself.
// GUI thread only.
#pragma once

#include <cairo.h>

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "base/Text.h"
#include "drawing/Image.h"
#include "drawing/Surface.h"
#include "runtime/Map.h"
#include "runtime/String.h"

class CachedImage final : public RefCounted {
 public:
  static constexpr unsigned maxSizes = 10;

  explicit CachedImage(string const& path);

  // Draws the picture into the rectangle; nothing for an empty one. A raster picture smaller
  // than the rectangle both ways is cached once at its own size and scaled up when painted.
  void draw(cairo_t* cr, RECT const& rect);
  Point getImageSize() { return image_->getSize(); }
  string const& path() const { return path_; }
  unsigned cachedCount() const { return surfaces_.size(); }
  // Whether a surface of exactly this size is cached.
  bool hasSize(Point size) const { return surfaces_.get(SizeKey{size.x, size.y}) != nullptr; }

 private:
  struct SizeKey {
    int width;
    int height;
    bool operator<(SizeKey const& o) const {
      return height != o.height ? height < o.height : width < o.width;
    }
  };

  string path_;
  ref_ptr<IImage> image_;
  map<SizeKey, ref_ptr<ISurface>> surfaces_;
};

class ImageCache final : public RefCounted {
 public:
  // The entry of the path, made on first request and kept while its file is there. A server
  // file that changes is fetched again under a new name and the old copy deleted: a new entry
  // lets go of those whose files are gone, or every version of a changed picture stayed decoded
  // (a large picture's pixels each time) for the session's life.
  ref_ptr<CachedImage> get(string const& path);
  unsigned size() const { return images_.size(); }

 private:
  map<string, ref_ptr<CachedImage>> images_;
};
