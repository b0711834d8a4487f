// Pictures are read, decoded and drawn on worker threads, each through a run of the picture
// helper (PictureProcess.h), so that no picture holds up the GUI thread. A job is made and
// started on the GUI thread and its `done` is called there once it has finished: from the event
// loop (a message to the shared message window wakes it), or from deliverFinishedPictures and
// settlePictures where no loop runs. Counted jobs are touched by the workers only through their
// plain fields; counting and `done` stay on the GUI thread. A job no longer wanted is dropped:
// taken off the queue before it runs, or its helper killed.
#pragma once

#include <atomic>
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
  // Whether dropPictureJob was called.
  bool dropped() const { return dropped_.load(std::memory_order_relaxed); }
  // The drawn pixels, handed over (null when none or taken already).
  cairo_surface_t* takeSurface();

  // Called on the GUI thread when the job has finished, unless cleared before.
  function<void(PictureJob*)> done;

 private:
  friend struct PictureWorkers;
  friend void startPictureJob(PictureJob* job);
  friend void dropPictureJob(PictureJob* job);
  enum class Stage : uint8_t { made, queued, running, finished };
  ~PictureJob() override;

  string path_;
  int width_;
  int height_;
  bool svg_ = false;
  PictureAnswer answer_;
  // Read by the worker before it starts the helper.
  std::atomic<bool> dropped_{false};
  // Under the workers' mutex: where the job stands, and while it runs, the descriptor that tells
  // its run to end.
  Stage stage_ = Stage::made;
  int dropSignal_ = -1;
};

// Queues the job for a worker; GUI thread.
void startPictureJob(PictureJob* job);
// The job is no longer wanted; GUI thread. A queued one is taken off the queue, and a running
// one's helper is killed; either way `done` is still called once it has ended (in the order of
// jobs that end), with the outcome `dropped` unless it finished first.
void dropPictureJob(PictureJob* job);
// Calls `done` of every job finished so far; GUI thread.
void deliverFinishedPictures();
// Waits until every job started has finished, then delivers them (and those their `done`
// started, until none is left); GUI thread. For tests and tools that run no event loop.
void settlePictures();
// Jobs started and not yet delivered.
unsigned picturesInFlight();
