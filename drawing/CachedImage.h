// CachedImage: one picture file with up to ten renderings of the sizes it was last drawn at, so
// that map items and panels redraw without decoding again; ImageCache gives one per file path
// while that file exists, and holds the renderings of all its pictures to a total budget, letting
// go of the least recently painted first. Renderings are made by the picture helper off the GUI
// thread: until one of the size asked for arrives, the nearest one at hand is painted scaled
// (a map's background keeps showing while it is made at a new zoom), and watchers hear when it
// comes. A rendering is never larger than what the target shows: a picture drawn larger than
// twice the window's area is rendered at that area and scaled up. The views that show a picture
// watch it and paint through their watch handle: each asks for the size it shows, the sizes of
// several views (a map and its overview) take turns at the helper, and a size that no view shows
// any more is dropped, queued or running; once the last view lets go, every rendering asked for
// and not yet made is dropped. GUI thread only.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "base/CallbackList.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "base/Text.h"
#include "drawing/Image.h"
#include "drawing/Surface.h"
#include "runtime/Map.h"
#include "runtime/String.h"

class ImageCache;

class CachedImage final : public RefCounted {
  struct SizeKey {
    int width;
    int height;
    bool operator<(SizeKey const& o) const {
      return height != o.height ? height < o.height : width < o.width;
    }
  };
  // The size a view shows.
  struct Want {
    bool any = false;
    SizeKey size{0, 0};
  };

 public:
  static constexpr unsigned maxSizes = 10;

  // A view's hold on the picture (kept while the view shows it), its watch of it and the size
  // it shows.
  class View final : public RefCounted {
   private:
    friend class CachedImage;
    View(CachedImage* image, function<void()> const& changed);
    ~View() override;

    ref_ptr<CachedImage> image_;
    ref_ptr<IBase> connection_;
    Want want_;
  };

  explicit CachedImage(string const& path, ImageCache* cache = nullptr);

  // Draws the picture into the rectangle; nothing for an empty one. A raster picture smaller
  // than the rectangle both ways is rendered once at its own size and scaled up when painted.
  // `view` is the painting view's handle from watch: the size it shows now replaces the one it
  // showed before (null, or another picture's handle: one view of all such painters).
  void draw(cairo_t* cr, RECT const& rect, View* view = nullptr);
  Point getImageSize() { return image_->getSize(); }
  PictureState state() const { return image_->state(); }
  PictureFile* picture() const { return image_; }
  string const& path() const { return path_; }
  unsigned cachedCount() const { return surfaces_.size(); }
  // Whether a rendering of exactly this size is cached.
  bool hasSize(Point size) const { return surfaces_.get(SizeKey{size.x, size.y}) != nullptr; }
  // Bytes of the cached renderings.
  uint64_t cachedBytes() const;
  // Called when the picture's size is known or it goes missing, and when a rendering arrives.
  // The handle keeps the picture; a view holds one while it shows the picture and paints
  // through it.
  ref_ptr<View> watch(function<void()> const& changed);

  // The size a rectangle of that size is rendered at on a target of the bound's size: the
  // rectangle's, scaled down evenly to at most twice the bound's area.
  static Point renderSize(Point shown, Point bound);

 private:
  friend class ImageCache;
  struct Entry {
    ref_ptr<ISurface> surface;
    uint64_t lastUse = 0;
  };
  ~CachedImage() override;
  void onRendered(SizeKey key, cairo_surface_t* surface);
  void unwatched(Want const& want);
  // The view now shows the key's size; a size no view shows any more is given up.
  void setWant(Want& want, SizeKey key);
  void dropWant(Want& want);
  // The cached rendering nearest in size to the key (the largest below it, else the smallest
  // above), or null.
  Entry* nearest(SizeKey key);
  uint64_t nextUse();

  string path_;
  ref_ptr<PictureFile> image_;
  map<SizeKey, Entry> surfaces_;
  unsigned views_ = 0;
  // The views showing each size, and the size of those that paint without a handle.
  map<SizeKey, unsigned> wanted_;
  Want anonymous_;
  // The cache holding this entry (cleared when it lets go of it).
  ImageCache* cache_;
  uint64_t ownUse_ = 0;
  ref_ptr<IBase> imageWatch_;
  Callbacks<void()> changed_;
};

class ImageCache final : public RefCounted {
 public:
  // The renderings held by default, all pictures together.
  static constexpr uint64_t defaultBudget = uint64_t(256) << 20;

  // The entry of the path, made on first request and kept while its file is there. A server
  // file that changes is fetched again under a new name and the old copy deleted: a new entry
  // lets go of those whose files are gone, or every version of a changed picture stayed
  // rendered for the session's life.
  ref_ptr<CachedImage> get(string const& path);
  unsigned size() const { return images_.size(); }
  uint64_t budget() const { return budget_; }
  void setBudget(uint64_t bytes) { budget_ = bytes; }
  // Bytes of the renderings of every picture held.
  uint64_t heldBytes() const;

 private:
  friend class CachedImage;
  ~ImageCache() override;
  // Lets go of the least recently painted renderings, never `keep`, until the held bytes fit
  // the budget.
  void trim(CachedImage* owner, CachedImage::Entry const* keep);

  map<string, ref_ptr<CachedImage>> images_;
  uint64_t budget_ = defaultBudget;
  uint64_t uses_ = 0;
};
