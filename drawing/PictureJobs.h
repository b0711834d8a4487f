// Pictures are read, decoded and drawn on worker threads, each through a run of the picture
// helper (PictureProcess.h), so that no picture holds up the GUI thread. A job is made and
// started on the GUI thread and its `done` is called there once it has finished: from the event
// loop (a message to the shared message window wakes it), or from deliverFinishedPictures and
// settlePictures where no loop runs. Counted jobs are touched by the workers only through their
// plain fields; counting and `done` stay on the GUI thread.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "base/RefCounted.h"
#include "drawing/PictureProcess.h"
#include "runtime/String.h"

class PictureJob final : public RefCounted {
 public:
  PictureJob(string const& path, int width, int height) : path_(path), width_(width), height_(height) {}

  string const& path() const { return path_; }
  // The size asked for; 0 by 0 for the picture's own size only.
  int width() const { return width_; }
  int height() const { return height_; }
  // Set before `done` is called.
  bool svg() const { return svg_; }
  PictureAnswer const& answer() const { return answer_; }
  // The drawn pixels, handed over (null when none or taken already).
  cairo_surface_t* takeSurface();

  // Called on the GUI thread when the job has finished, unless cleared before.
  function<void(PictureJob*)> done;

 private:
  friend struct PictureWorkers;
  ~PictureJob() override;

  string path_;
  int width_;
  int height_;
  bool svg_ = false;
  PictureAnswer answer_;
};

// Queues the job for a worker; GUI thread.
void startPictureJob(PictureJob* job);
// Calls `done` of every job finished so far; GUI thread.
void deliverFinishedPictures();
// Waits until every job started has finished, then delivers them (and those their `done`
// started, until none is left); GUI thread. For tests and tools that run no event loop.
void settlePictures();
// Jobs started and not yet delivered.
unsigned picturesInFlight();
