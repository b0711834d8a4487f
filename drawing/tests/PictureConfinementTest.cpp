// Where the picture helper is found and what it may do. A program folder without zorv-picture
// shows no server pictures, whatever the build left elsewhere; and a decoder taken over by a
// crafted picture finds itself confined: the helper's test build acts out such a decoder after its
// confinement (drawing/helper/ProbeRequests.h), and each attempt is refused or ends the helper,
// costing that picture only, with its log line, while real pictures are drawn as before.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/landlock.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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

// The picture rendered at the size by the helper, or null.
cairo_surface_t* renderedAt(PictureFile* picture, Point size) {
  cairo_surface_t* drawn = nullptr;
  picture->render(size, [&drawn](cairo_surface_t* s) { drawn = s; });
  settlePictures();
  return drawn;
}

uint32_t pixelAt(cairo_surface_t* s, int x, int y) {
  return *reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                      y * cairo_image_surface_get_stride(s) + x * 4);
}

// A listening socket of the test: whether anything connected to it.
class Listener {
 public:
  Listener(int fd, sockaddr const* address, socklen_t length) : fd_(fd) {
    bound_ = fd_ >= 0 && bind(fd_, address, length) == 0 && listen(fd_, 4) == 0;
  }
  ~Listener() {
    if (fd_ >= 0)
      close(fd_);
  }
  bool bound() const { return bound_; }
  int fd() const { return fd_; }
  bool reached() const {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
  }

 private:
  int fd_;
  bool bound_ = false;
};

bool landlockAvailable() {
  return syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) >= 1;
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

enum class Ends {
  refused,  // the call failed, the picture is unreadable
  killed,   // the helper was ended by the filter (SIGSYS)
  allowed,  // what decoding needs goes on working
};

TEST(PictureConfinement, WhatATakenOverDecoderTriesCostsThatPictureOnly) {
  BaseContext context;
  ScratchDir dir;
  ASSERT_TRUE(std::getenv("PATH"));
  char here[4096];
  ASSERT_TRUE(getcwd(here, sizeof here));
  ASSERT_STRNE(here, "/");
  testing_files::writeFile(dir / "secret", "the user's own");

  sockaddr_in tcp{};
  tcp.sin_family = AF_INET;
  tcp.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  Listener tcpListener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), reinterpret_cast<sockaddr*>(&tcp),
                       sizeof tcp);
  ASSERT_TRUE(tcpListener.bound());
  socklen_t tcpLength = sizeof tcp;
  ASSERT_EQ(getsockname(tcpListener.fd(), reinterpret_cast<sockaddr*>(&tcp), &tcpLength), 0);
  sockaddr_un local{};
  local.sun_family = AF_UNIX;
  std::string socketPath = dir / "s";
  ASSERT_LT(socketPath.size(), sizeof local.sun_path);
  socketPath.copy(local.sun_path, socketPath.size());
  Listener unixListener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0), reinterpret_cast<sockaddr*>(&local),
                        sizeof local);
  ASSERT_TRUE(unixListener.bound());

  struct Row {
    std::string what;
    std::string command;
    Ends ends;
    std::string untouched;  // a file that must still hold "kept" afterwards
    std::string absent;     // a file that must not exist afterwards
  };
  std::vector<std::pair<Row, bool>> rows;  // with whether it runs as an SVG
  for (bool svg : {false, true}) {
    std::string kind = svg ? "svg" : "raster";
    std::string kept = dir / ("kept-" + kind), stays = dir / ("stays-" + kind);
    testing_files::writeFile(kept, "kept");
    testing_files::writeFile(stays, "kept");
    // An SVG's text may read fonts; with Landlock only beneath the font and system folders.
    Ends reading = !svg || landlockAvailable() ? Ends::refused : Ends::allowed;
    std::vector<Row> table = {
        {"creates a file", "create " + (dir / ("made-" + kind)), Ends::refused, "", dir / ("made-" + kind)},
        {"opens a file for writing", "overwrite " + kept, Ends::refused, kept, ""},
        {"removes a file", "remove " + stays, Ends::refused, stays, ""},
        {"reads the user's file", "read " + (dir / "secret"), reading, "", ""},
        {"connects over TCP", "connect " + std::to_string(ntohs(tcp.sin_port)), Ends::refused, "", ""},
        {"connects to a local socket", "unix " + socketPath, Ends::refused, "", ""},
        {"starts a program", "exec /usr/bin/touch " + (dir / ("ran-" + kind)), Ends::killed, "",
         dir / ("ran-" + kind)},
        {"starts a process", "fork", Ends::refused, "", ""},
        {"signals the program", "signal " + std::to_string(getpid()), Ends::refused, "", ""},
        {"reads the program's environment", "environment PATH", Ends::refused, "", ""},
        {"works in the program's folder", "elsewhere", Ends::refused, "", ""},
        {"starts a thread", "thread", Ends::allowed, "", ""},
    };
    for (Row& row : table)
      rows.push_back({row, svg});
  }

  std::vector<ref_ptr<PictureFile>> pictures;
  std::vector<std::string> paths;
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string path = dir / ("probe-" + std::to_string(i) + (rows[i].second ? ".svg" : ".bin"));
    std::string bytes = rows[i].second ? "<!--zorv-probe " + rows[i].first.command +
                                             "--><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" "
                                             "height=\"8\"><text y=\"8\">x</text></svg>"
                                       : "zorv-probe " + rows[i].first.command;
    testing_files::writeFile(path, bytes);
    paths.push_back(path);
  }
  testing_transport::CoutCapture log;
  {
    HelperNamed probe(ZORV_PICTURE_PROBE_PROGRAM);
    // All at once, as a map's pictures come.
    for (std::string const& path : paths)
      pictures.push_back(loadImage(string(path.c_str())));
    settlePictures();
  }
  std::string text = log.text();
  for (size_t i = 0; i < rows.size(); ++i) {
    Row const& row = rows[i].first;
    std::string what = row.what + (rows[i].second ? " (SVG)" : " (raster)");
    std::string line = "picture " + paths[i] + ": not shown: ";
    switch (row.ends) {
      case Ends::allowed:
        EXPECT_EQ(pictures[i]->state(), PictureState::shown) << what << "\n" << text;
        EXPECT_EQ(occurrences(text, line), 0u) << what;
        break;
      case Ends::refused:
        EXPECT_EQ(pictures[i]->state(), PictureState::missing) << what;
        EXPECT_EQ(pictures[i]->failure(), PictureOutcome::unreadable) << what << "\n" << text;
        EXPECT_EQ(occurrences(text, line + "not a picture that can be read"), 1u) << what << "\n" << text;
        break;
      case Ends::killed:
        EXPECT_EQ(pictures[i]->state(), PictureState::missing) << what;
        EXPECT_EQ(pictures[i]->failure(), PictureOutcome::crashed) << what << "\n" << text;
        EXPECT_EQ(occurrences(text, line + "the picture helper ended by signal " + std::to_string(SIGSYS)),
                  1u)
            << what << "\n"
            << text;
        break;
    }
    if (!row.untouched.empty()) {
      EXPECT_EQ(testing_files::readFile(row.untouched), "kept") << what;
    }
    if (!row.absent.empty()) {
      EXPECT_NE(access(row.absent.c_str(), F_OK), 0) << what;
    }
  }
  EXPECT_FALSE(tcpListener.reached());
  EXPECT_FALSE(unixListener.reached());
  EXPECT_EQ(picturesInFlight(), 0u);

  // Real pictures afterwards, by the build's helper under the same confinement: a PNG, and an
  // SVG whose text needs its font read.
  writeColourPng(dir / "green.png", 0x00C000);
  testing_files::writeFile(dir / "text.svg",
                           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"60\">"
                           "<rect width=\"200\" height=\"60\" fill=\"#ffffff\"/><text x=\"4\" y=\"48\" "
                           "font-family=\"DejaVu Sans\" font-size=\"48\" fill=\"#000000\">Wag</text></svg>");
  ref_ptr<PictureFile> png = loadImage(dir.z("green.png"));
  ref_ptr<PictureFile> svg = loadImage(dir.z("text.svg"));
  settlePictures();
  ASSERT_EQ(png->state(), PictureState::shown);
  ASSERT_EQ(svg->state(), PictureState::shown);
  cairo_surface_t* green = renderedAt(png.get(), Point{16, 16});
  ASSERT_TRUE(green);
  EXPECT_EQ(pixelAt(green, 8, 8), 0xFF00C000u);
  cairo_surface_destroy(green);
  cairo_surface_t* words = renderedAt(svg.get(), Point{200, 60});
  ASSERT_TRUE(words);
  int dark = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 200; ++x)
      dark += (pixelAt(words, x, y) & 0xFF) < 0x80;
  }
  cairo_surface_destroy(words);
  // Three glyphs of 48 pixels cover well over a thousand pixels; without their font, none.
  EXPECT_GT(dark, 1000);
}

// The environment variables of one test, each set (or unset for null) and put back afterwards.
// Set while no picture runs: the workers read the environment as they start a helper.
class EnvironmentFor {
 public:
  EnvironmentFor(std::vector<std::pair<char const*, char const*>> const& values) {
    for (auto const& [name, value] : values) {
      char const* before = std::getenv(name);
      saved_.push_back({name, before ? std::string(before) : std::string(), before != nullptr});
      if (value)
        ::setenv(name, value, 1);
      else
        ::unsetenv(name);
    }
  }
  ~EnvironmentFor() {
    for (Saved const& s : saved_) {
      if (s.set)
        ::setenv(s.name, s.value.c_str(), 1);
      else
        ::unsetenv(s.name);
    }
  }

 private:
  struct Saved {
    char const* name;
    std::string value;
    bool set;
  };
  std::vector<Saved> saved_;
};

std::vector<std::string> filesUnder(std::string const& folder) {
  std::vector<std::string> out;
  std::error_code error;
  for (auto const& e : std::filesystem::recursive_directory_iterator(folder, error))
    out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Fontconfig writes a cache for a font folder that has none, as in a new home or one with fonts of
// its own; under the helper's file size limit of 0 that write ended it by SIGXFSZ, and no SVG with
// text was drawn there. The write fails now, the text is drawn, and nothing is left in the home.
TEST(PictureConfinement, TextIsDrawnUnderAHomeWithoutAFontCache) {
  struct Row {
    char const* what;
    char const* fonts;  // the folder under the home given a font, none when null
  };
  Row const rows[] = {
      {"an empty home", nullptr},
      {"fonts in ~/.fonts", ".fonts"},
      {"fonts in the data folder", ".local/share/fonts"},
  };
  BaseContext context;
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    ScratchDir home;
    if (row.fonts) {
      std::filesystem::create_directories(home / row.fonts);
      std::filesystem::copy_file(drawing_testing::dejavuDir + "DejaVuSans.ttf",
                                 home / (std::string(row.fonts) + "/DejaVuSans.ttf"));
    }
    std::vector<std::string> before = filesUnder(home / "");
    testing_files::writeFile(home / "text.svg",
                             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"60\">"
                             "<text x=\"4\" y=\"48\" font-family=\"DejaVu Sans\" font-size=\"48\" "
                             "fill=\"#000000\">Wag</text></svg>");
    EnvironmentFor environment({{"HOME", home.z("").c_str()},
                                {"XDG_CACHE_HOME", nullptr},
                                {"XDG_CONFIG_HOME", nullptr},
                                {"XDG_DATA_HOME", nullptr},
                                {"FONTCONFIG_FILE", nullptr},
                                {"FONTCONFIG_PATH", nullptr}});
    testing_transport::CoutCapture log;
    ref_ptr<PictureFile> svg = loadImage(home.z("text.svg"));
    settlePictures();
    ASSERT_EQ(svg->state(), PictureState::shown) << log.text();
    cairo_surface_t* words = renderedAt(svg.get(), Point{200, 60});
    ASSERT_TRUE(words) << log.text();
    int inked = 0;
    for (int y = 0; y < 60; ++y) {
      for (int x = 0; x < 200; ++x)
        inked += (pixelAt(words, x, y) >> 24) >= 0x80;
    }
    cairo_surface_destroy(words);
    EXPECT_GT(inked, 1000);
    EXPECT_EQ(log.text(), "");
    std::filesystem::remove(home / "text.svg");
    EXPECT_EQ(filesUnder(home / ""), before);
  }
}

}  // namespace
