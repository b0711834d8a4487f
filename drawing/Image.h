// Pictures loaded from local files (server files fetched into the private folder): raster
// pictures through gdk-pixbuf, SVG through librsvg, both decoded and drawn by the picture helper
// process on a worker thread (PictureJobs.h), never in this process: a picture can crash a
// decoder, keep it busy for minutes or swell it by gigabytes, and that costs only the helper.
// A PictureFile learns its size first and shows nothing until then; a picture the helper cannot read,
// or that runs into its limits, is missing (size 0 by 0, draws nothing) with one log line.
// GUI thread only.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "base/CallbackList.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "base/Text.h"
#include "drawing/PictureJobs.h"
#include "drawing/PictureWire.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

typedef struct _GdkPixbuf GdkPixbuf;

class IImage : public RefCounted {
 public:
  virtual Point getSize() = 0;
  // Draws the picture into the rectangle (0, 0, size) of the context's user space.
  virtual void draw(cairo_t* cr, Point size) = 0;
  virtual bool isRaster() = 0;
};

// The largest picture read: each side at most maxPictureSide pixels and at most maxPicturePixels
// in all; larger ones are refused before decoding.
inline constexpr uint32_t maxPictureSide = picture_wire::maxSide;
inline constexpr uint64_t maxPicturePixels = picture_wire::maxPixels;

enum class PictureState { pending, shown, missing };

class PictureFile final : public IImage {
 public:
  // Starts reading the picture's size.
  explicit PictureFile(string const& path);

  // The picture's own size; 0 by 0 while pending and when missing.
  Point getSize() override { return size_; }
  // Paints the rendering of exactly that size when there is one; otherwise asks for it and
  // meanwhile paints the last rendering scaled (nothing before the first).
  void draw(cairo_t* cr, Point size) override;
  // Asks the helper for the rendering of that size, as draw does, unless it is there or on its
  // way: a window can ask as soon as it knows where the picture goes, before its first paint.
  void prepare(Point size);
  // The rendering of exactly that size is there: draw paints it as it is.
  bool rendered(Point size) const { return drawn_ && drawnSize_.x == size.x && drawnSize_.y == size.y; }
  bool isRaster() override { return !svg_; }

  PictureState state() const { return state_; }
  // What made a missing picture missing (drawn while it is not).
  PictureOutcome failure() const { return failure_; }
  string const& path() const { return path_; }
  // Asks the helper for a rendering at the size; `done` receives the pixels (the callee takes
  // them), or null when the picture cannot be drawn (it is missing from then on), on the GUI
  // thread. One rendering of a picture is in flight at a time: a size asked for meanwhile drops
  // the one in flight (its helper killed) and every one waiting, and is drawn once that has
  // ended; a request that another one replaced hears nothing (unless the rendering it asked for
  // had finished before). Asking again for the size in flight or waiting changes nothing. Nothing
  // for a picture that is not shown. For a single view of the picture; see request.
  void render(Point size, function<void(cairo_surface_t*)> const& done);
  // Asks for a rendering of the size beside the others asked for, as several views of one
  // picture at their own sizes do: one runs at a time and the others wait their turn in the
  // order asked (at most maxWaiting, the oldest dropped past it). Asking again for a size that
  // runs or waits neither restarts it nor drops another size's.
  void request(Point size, function<void(cairo_surface_t*)> const& done);
  // No view wants the size any more: it is taken off the waiting ones, or its run is dropped (its
  // helper killed; the request hears nothing unless its rendering had finished).
  void cancel(Point size);
  // Drops the rendering in flight and those waiting; their requests hear nothing (the views
  // that asked for them are gone).
  void dropRenderings();
  // The most renderings waiting their turn.
  static constexpr unsigned maxWaiting = 16;

  // Called when the size is known or the picture goes missing, and when a rendering that draw
  // asked for arrives. Kept while the handle is.
  ref_ptr<IBase> watch(function<void()> const& changed);
  // The picture is missing from now on; the first call writes the log line.
  void fail(PictureOutcome outcome, string const& why);

 private:
  struct RenderRequest {
    Point size;
    function<void(cairo_surface_t*)> done;
  };

  ~PictureFile() override;
  void onSize(PictureJob* job);
  // Starts the first waiting rendering.
  void startNext();
  void onRendered(PictureJob* job);

  string path_;
  PictureState state_ = PictureState::pending;
  PictureOutcome failure_ = PictureOutcome::drawn;
  bool svg_ = false;
  Point size_;
  ref_ptr<PictureJob> sizeJob_;
  // The rendering in flight and what it was asked for (`done` cleared once dropped), and those
  // asked for meanwhile, in their turn.
  ref_ptr<PictureJob> job_;
  RenderRequest current_;
  vector<RenderRequest> waiting_;
  // What draw painted last.
  cairo_surface_t* drawn_ = nullptr;
  Point drawnSize_;
  Callbacks<void()> changed_;
};

// The picture of the file; never null.
ref_ptr<PictureFile> loadImage(string const& path);

// A new cairo image surface with the pixbuf's pixels (RGB24 for three channels, premultiplied
// ARGB32 for four), or null (logged) for a pixbuf that is too large or not 8-bit RGB(A).
cairo_surface_t* pixbufToSurface(GdkPixbuf* pixbuf);
