// Running the picture helper (zorv-picture, drawing/helper) for one picture: the bytes go over
// a socket to a new helper process under limits of processor time and address space, and a
// wall-clock deadline kills it from here, the wait for its end included; what comes back is the
// picture's own size and, when a size was asked for, its pixels at exactly that size. Whatever
// the picture does to the decoder (a crash, an endless loop, a swelling allocation) ends only
// the helper. Blocking: worker threads only (PictureJobs.h runs it).
#pragma once

#include <cairo.h>

#include <cstdint>

#include "runtime/String.h"
#include "runtime/Vector.h"

// How a helper run ended.
enum class PictureOutcome {
  drawn,        // the size, and the pixels when asked for
  unreadable,   // no picture the decoders read
  refused,      // refused before decoding: too large, a kind not decoded, over the SVG budget
  cpuLimit,     // ended at its limit of processor time
  memoryLimit,  // an allocation failed at its limit of address space
  deadline,     // not ended at the deadline (drawing, or lingering after its answer), killed
  crashed,      // ended by another signal, or broke off its answer
  noHelper,     // the helper could not be started
  dropped,      // no longer wanted: never started, or its helper killed
};

// The bounds of each helper run. Tests set small ones so that a hostile picture ends soon.
struct PictureLimits {
  unsigned cpuSeconds = 10;
  unsigned memoryMegabytes = 1024;
  unsigned deadlineMilliseconds = 20000;
};
PictureLimits pictureLimits();
// Takes effect for the helper runs started afterwards; any thread.
void setPictureLimits(PictureLimits const& limits);

struct PictureAnswer {
  PictureOutcome outcome = PictureOutcome::noHelper;
  double ownWidth = 0;
  double ownHeight = 0;
  // ARGB32 of the size asked for (the caller takes it), or null.
  cairo_surface_t* surface = nullptr;
  // Why the picture is not shown, for the log line (empty when drawn).
  string why;
};

// Runs the helper over the picture's bytes (kind: picture_wire::raster or svg) and waits for
// it; width and height 0 ask for the picture's own size only, and a size past the largest
// picture is refused without a run. Once `drop` (a descriptor, -1 for none) is readable the
// picture is no longer wanted: the helper is killed and the outcome is `dropped`.
PictureAnswer runPictureHelper(vector<uint8_t> const& bytes, uint32_t kind, int width, int height,
                               int drop = -1);

// Tests of how a run ends put a program of their own in the helper's place (one that answers
// late, lingers or announces a size it was not asked for); empty puts the helper back. For the
// runs started afterwards; any thread.
void replacePictureHelper(string const& program);

// Where the helper is: beside the running program and nowhere else; empty when it is not there
// (each picture is then missing, with its log line). Programs run from the build (test programs,
// the sampler, the benchmarks) lie elsewhere than zorv and its helper and name the build's one
// with useBuildPictureHelper; zorv never does.
string pictureHelperPath();
// Names the helper of the runs started afterwards (null: the one beside the program again) and
// returns the one named before. The path is kept, not copied (a literal). Any thread.
char const* useBuildPictureHelper(char const* path);
