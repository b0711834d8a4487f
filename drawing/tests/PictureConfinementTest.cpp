// Where the picture helper is found: a program folder without zorv-picture shows no server
// pictures, whatever the build left elsewhere.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cairo.h>

#include <cstdint>
#include <string>

#include "DrawingTesting.h"
#include "base/BaseContext.h"
#include "drawing/Image.h"
#include "drawing/PictureJobs.h"
#include "drawing/PictureProcess.h"
#include "message/tests/TransportFakes.h"
#include "platform/Program.h"

namespace {

using drawing_testing::ScratchDir;

// Names another helper for the runs started in its life, then the one named before again.
class HelperNamed {
 public:
  explicit HelperNamed(char const* path) : before_(useBuildPictureHelper(path)) {}
  ~HelperNamed() { useBuildPictureHelper(before_); }

 private:
  char const* before_;
};

size_t occurrences(std::string const& text, std::string const& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

// A 16 x 16 PNG of one colour, written by cairo.
void writeColourPng(std::string const& path, uint32_t rgb) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 16, 16);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
}

TEST(PictureConfinement, TheHelperIsLookedForBesideTheProgramOnly) {
  BaseContext context;
  ScratchDir dir;
  // The build put zorv-picture beside zorv; this test program's folder has none.
  std::string folder = platform::programDirectory();
  ASSERT_NE(access((folder + "zorv-picture").c_str(), F_OK), 0) << folder;
  writeColourPng(dir / "blue.png", 0x0000FF);
  HelperNamed none(nullptr);
  EXPECT_EQ(std::string(pictureHelperPath().c_str()), "");
  testing_transport::CoutCapture log;
  ref_ptr<PictureFile> picture = loadImage(dir.z("blue.png"));
  settlePictures();
  // Nothing ran: no helper from anywhere else drew it.
  EXPECT_EQ(picture->state(), PictureState::missing);
  EXPECT_EQ(picture->failure(), PictureOutcome::noHelper);
  EXPECT_EQ(picture->getSize().x, 0);
  std::string text = log.text();
  EXPECT_EQ(occurrences(text, "\n"), 1u) << text;
  EXPECT_EQ(occurrences(text, "picture " + (dir / "blue.png") +
                                  ": not shown: the picture helper zorv-picture is not installed beside the "
                                  "program (in " +
                                  folder),
            1u)
      << text;
}

}  // namespace
