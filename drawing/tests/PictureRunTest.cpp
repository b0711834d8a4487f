// How a picture helper's run ends, with a stand-in in the helper's place (a Python script that
// answers as each row needs, waits for the test's word before it answers a rendering, lingers,
// or announces a size it was not asked for, and writes down each run): renderings no longer
// wanted never start or are killed, one rendering per picture runs at a time, a helper's end is
// waited for under the deadline, and the answer's buffer follows its checked header.
#include <gtest/gtest.h>

#include <cairo.h>
#include <dirent.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FakePictureHelper.h"
#include "MapTesting.h"
#include "base/BaseContext.h"
#include "drawing/Image.h"
#include "drawing/PictureJobs.h"
#include "drawing/PictureProcess.h"
#include "message/tests/LoopWait.h"
#include "message/tests/TransportFakes.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZORV_RUN_TEST_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORV_RUN_TEST_HOOKS 1
#endif
#endif

#ifdef ZORV_RUN_TEST_HOOKS
// The address sanitizer's hooks, called with every allocation of every allocator of the process
// (the runtime's heap blocks, cairo's, the C library's).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc)(void const volatile*, size_t),
                                                         void (*free)(void const volatile*));
#endif

namespace {

using picture_testing::FakeHelper;
using picture_testing::PictureDeadline;
using picture_testing::reaped;
using picture_testing::smallSvg;

unsigned openDescriptors() {
  unsigned n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (::readdir(d))
      ++n;
    ::closedir(d);
  }
  return n;
}

// Runs the loop, delivering finished pictures, until the condition holds (a generous bound).
template <class Pred>
bool deliverUntil(Pred pred) {
  return testing_transport::runUntil(
      [&] {
        deliverFinishedPictures();
        return pred();
      },
      120);
}

// Paints the node into a 200 x 200 surface.
void paintRunNode(MapNodeDrawable* n) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 200);
  cairo_t* cr = cairo_create(s);
  n->prepare();
  n->draw(cr, Point{}, false);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

// A map's node showing a picture of 100 x 100 (the stand-in's own size) at a percent.
struct PictureNode {
  ref_ptr<MapNodeDrawable> node;
  void scale(uint32_t percent) {
    node->element()->itemImageScale = percent;
    node->reset();
  }
};

PictureNode pictureNode(map_testing::TestOwner& owner, uint32_t id, std::string const& path) {
  owner.files[id] = path;
  ref_ptr<MapNodeDrawable> n = owner.node(id, item_type::network, 0, 0);
  n->element()->itemUseImage = n->element()->itemUseImageScale = true;
  n->element()->itemImage = id;
  n->element()->itemImageScale = 100;
  n->reset();
  return PictureNode{n};
}

// A map zoomed over forty sizes while each rendering takes its time (the stand-in waits for the
// word): renderings of sizes no longer shown never start or are killed, at most one rendering of
// the picture runs at a time, the latest size is drawn, and a view or picture that goes takes its
// rendering with it; no log line, no zombie, no descriptor left.
TEST(PictureRuns, ASlowPictureRendersOnlyTheSizeStillWanted) {
  enum class How {
    atOnce,       // forty sizes asked one after another, no delivery between
    eachRunning,  // each size asked once the one before runs
    viewGone,     // the node goes while its rendering runs
    viewQueued,   // the node goes while its rendering waits for a worker
    pictureGone,  // the picture itself goes while its rendering runs
  };
  struct Row {
    char const* what;
    How how;
  };
  Row const rows[] = {
      {"forty sizes asked at once", How::atOnce},
      {"sizes each asked while the one before is drawn", How::eachRunning},
      {"the view gone while its rendering runs", How::viewGone},
      {"the view gone while its rendering waits for a worker", How::viewQueued},
      {"the picture gone while its rendering runs", How::pictureGone},
  };
  BaseContext context;
  // Nothing here is cut at a deadline: what ends a rendering is that it is no longer wanted.
  PictureDeadline limits(600000);
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    unsigned descriptors = openDescriptors();
    testing_transport::CoutCapture log;
    // A row that fails an assertion ends by itself; the next rows still run.
    [&] {
      FakeHelper helper("slow");
      map_testing::TestOwner owner;
      owner.withFonts = false;
      std::string ground = helper.file("ground.svg", smallSvg);
      if (row.how == How::atOnce || row.how == How::eachRunning) {
        PictureNode n = pictureNode(owner, 1, ground);
        ASSERT_TRUE(deliverUntil([&] { return n.node->imageSize().x == 100; }));
        // Each of the second kind is a helper started and killed: a dozen show it.
        int const last = row.how == How::atOnce ? 140 : 112;
        int before = 0;
        for (uint32_t percent = 101; percent <= uint32_t(last); ++percent) {
          n.scale(percent);
          paintRunNode(n.node);
          if (row.how == How::atOnce)
            continue;
          int size = int(percent);
          ASSERT_TRUE(deliverUntil([&] { return helper.runningAt(size, size) != 0; })) << percent;
          // The one before was killed and reaped before this one started.
          if (before) {
            EXPECT_TRUE(reaped(before)) << percent;
          }
          before = helper.runningAt(size, size);
        }
        helper.open();
        CachedImage* image = n.node->image();
        ASSERT_TRUE(deliverUntil([&] { return image->hasSize(Point{last, last}); }));
        settlePictures();
        EXPECT_EQ(picturesInFlight(), 0u);
        auto runs = helper.renderings();
        if (row.how == How::atOnce) {
          // The first perhaps, before the second came; then only the last.
          EXPECT_LE(runs.size(), 2u);
        } else {
          EXPECT_EQ(runs.size(), size_t(last - 100));
        }
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs.back().width, last);
        EXPECT_EQ(image->cachedCount(), 1u);
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 200);
        cairo_t* cr = cairo_create(s);
        n.node->draw(cr, Point{}, false);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        EXPECT_EQ(picturesInFlight(), 0u);
      } else if (row.how == How::viewGone || row.how == How::viewQueued) {
        PictureNode n = pictureNode(owner, 1, ground);
        n.scale(150);
        ASSERT_TRUE(deliverUntil([&] { return n.node->imageSize().x == 150; }));
        // Three other pictures keep the workers busy first when the rendering is to wait.
        std::vector<PictureNode> busy;
        if (row.how == How::viewQueued) {
          for (uint32_t i = 0; i < 3; ++i) {
            busy.push_back(
                pictureNode(owner, 10 + i, helper.file("busy" + std::to_string(i) + ".svg", smallSvg)));
            busy.back().scale(110 + i);
          }
          ASSERT_TRUE(deliverUntil([&] {
            for (PictureNode& b : busy) {
              if (b.node->imageSize().x == 0)
                return false;
            }
            return true;
          }));
          for (PictureNode& b : busy)
            paintRunNode(b.node);
          ASSERT_TRUE(deliverUntil([&] { return helper.renderings().size() == 3; }));
        }
        paintRunNode(n.node);
        int pid = 0;
        if (row.how == How::viewGone) {
          ASSERT_TRUE(deliverUntil([&] { return (pid = helper.runningAt(150, 150)) != 0; }));
        } else {
          EXPECT_EQ(helper.runningAt(150, 150), 0);
          EXPECT_EQ(picturesInFlight(), 4u);
        }
        ref_ptr<CachedImage> cached = n.node->image();
        owner.nodes.erase(1);
        n.node = nullptr;
        if (row.how == How::viewGone) {
          EXPECT_TRUE(deliverUntil([&] { return reaped(pid); }));
        } else {
          // The three others answer; the one whose view went never runs.
          helper.open();
          settlePictures();
          EXPECT_EQ(helper.renderings().size(), 3u);
          EXPECT_EQ(helper.runningAt(150, 150), 0);
        }
        EXPECT_TRUE(deliverUntil([&] { return picturesInFlight() == 0; }));
        // The picture itself stays cached for the next view.
        EXPECT_EQ(cached->picture()->state(), PictureState::shown);
        EXPECT_EQ(cached->cachedCount(), 0u);
      } else {
        ref_ptr<PictureFile> picture = loadImage(string(ground.c_str()));
        settlePictures();
        ASSERT_EQ(picture->getSize().x, 100);
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 200);
        cairo_t* cr = cairo_create(s);
        picture->draw(cr, Point{120, 120});
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        int pid = 0;
        ASSERT_TRUE(deliverUntil([&] { return (pid = helper.runningAt(120, 120)) != 0; }));
        picture = nullptr;
        EXPECT_TRUE(deliverUntil([&] { return reaped(pid); }));
        EXPECT_TRUE(deliverUntil([&] { return picturesInFlight() == 0; }));
      }
      for (FakeHelper::Run const& r : helper.runs())
        EXPECT_TRUE(reaped(r.pid)) << r.width << "x" << r.height;
    }();
    EXPECT_EQ(log.text().find("not shown"), std::string::npos) << log.text();
    EXPECT_EQ(openDescriptors(), descriptors);
  }
}

// A node whose rendering runs (the stand-in waits for the word) while the map goes on: resets of
// the node (each notice of its device or element resets it) and the steps of a drag keep that
// rendering, and a second node showing the same picture at another size waits its turn instead of
// killing it; each size is drawn by one run. A reset let go of the picture's watch before taking it
// again, the last view went and took the rendering with it: a device that changed every half
// second never had its picture drawn.
TEST(PictureRuns, ARenderingInFlightLastsThroughResetsAndOtherSizes) {
  enum class How { resets, drag, twoSizes };
  struct Row {
    char const* what;
    How how;
  };
  Row const rows[] = {
      {"the node reset again and again", How::resets},
      {"the node dragged step by step", How::drag},
      {"a second node at another size, repainted in turn", How::twoSizes},
  };
  BaseContext context;
  PictureDeadline limits(600000);
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    unsigned descriptors = openDescriptors();
    testing_transport::CoutCapture log;
    [&] {
      FakeHelper helper("slow");
      map_testing::TestOwner owner;
      owner.withFonts = false;
      std::string ground = helper.file("ground.svg", smallSvg);
      PictureNode n = pictureNode(owner, 1, ground);
      n.scale(150);
      std::vector<PictureNode> others;
      if (row.how == How::twoSizes) {
        others.push_back(pictureNode(owner, 2, ground));
        others.back().scale(130);
      }
      ASSERT_TRUE(deliverUntil([&] {
        return n.node->imageSize().x == 150 && (others.empty() || others[0].node->imageSize().x == 130);
      }));
      paintRunNode(n.node);
      ASSERT_TRUE(deliverUntil([&] { return helper.runningAt(150, 150) != 0; }));
      for (int step = 1; step <= 8; ++step) {
        if (row.how == How::resets) {
          n.node->reset();
        } else if (row.how == How::drag) {
          n.node->element()->itemX += 7;
          n.node->placeFromElement();
          n.node->reset();
        } else {
          paintRunNode(others[0].node);
        }
        paintRunNode(n.node);
        deliverFinishedPictures();
      }
      // The first size still runs; the second waits for it.
      EXPECT_EQ(helper.renderings().size(), 1u);
      helper.open();
      CachedImage* image = n.node->image();
      int seen = -1;
      // As a live map does: each rendering that arrives repaints the views.
      ASSERT_TRUE(deliverUntil([&] {
        if (owner.redraws != seen) {
          seen = owner.redraws;
          paintRunNode(n.node);
          for (PictureNode& o : others)
            paintRunNode(o.node);
        }
        return image->hasSize(Point{150, 150}) && (others.empty() || image->hasSize(Point{130, 130})) &&
               picturesInFlight() == 0;
      }));
      auto runs = helper.renderings();
      ASSERT_EQ(runs.size(), others.empty() ? 1u : 2u);
      EXPECT_EQ(runs[0].width, 150);
      if (runs.size() == 2) {
        EXPECT_EQ(runs[1].width, 130);
      }
      for (FakeHelper::Run const& r : helper.runs())
        EXPECT_TRUE(reaped(r.pid)) << r.width << "x" << r.height;
    }();
    EXPECT_EQ(log.text().find("not shown"), std::string::npos) << log.text();
    EXPECT_EQ(openDescriptors(), descriptors);
  }
}

// A helper that closes its output and stays (30 seconds) is killed at the deadline and reaped:
// its picture is missing with one log line, and the worker goes on.
TEST(PictureRuns, AHelperThatLingersEndsAtTheDeadline) {
  struct Row {
    char const* what;
    char const* mode;
  };
  Row const rows[] = {
      {"lingers after answering the picture's size", "linger-size"},
      {"lingers after answering a rendering", "linger-rendering"},
      {"closes its output unanswered and lingers", "linger-silent"},
  };
  BaseContext context;
  // Far below the lingering: a loaded machine may cut a row before it answered, at the deadline
  // all the same.
  PictureDeadline limits(1500);
  unsigned descriptors = openDescriptors();
  testing_transport::CoutCapture log;
  std::vector<ref_ptr<PictureFile>> pictures;
  std::vector<std::string> paths;
  {
    FakeHelper helper("honest");
    // All at once, each picture naming its mode: the size first, then a rendering.
    for (Row const& row : rows) {
      paths.push_back(
          helper.file(std::string(row.mode) + ".svg",
                      smallSvg.substr(0, smallSvg.size() - 6) + "<!-- mode=" + row.mode + " --></svg>"));
      pictures.push_back(loadImage(string(paths.back().c_str())));
    }
    settlePictures();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 200);
    cairo_t* cr = cairo_create(s);
    for (auto& picture : pictures)
      picture->draw(cr, Point{50, 50});
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    settlePictures();
    std::string text = log.text();
    for (size_t i = 0; i < std::size(rows); ++i) {
      SCOPED_TRACE(rows[i].what);
      EXPECT_EQ(pictures[i]->state(), PictureState::missing);
      EXPECT_EQ(pictures[i]->failure(), PictureOutcome::deadline);
      std::string line = "picture " + paths[i] + ": not shown: ";
      size_t at = text.find(line);
      EXPECT_NE(at, std::string::npos) << text;
      if (at != std::string::npos) {
        std::string whole = text.substr(at, text.find('\n', at) - at);
        EXPECT_NE(whole.find("deadline"), std::string::npos) << whole;
        EXPECT_EQ(text.find(line, at + 1), std::string::npos) << text;
      }
    }
    auto runs = helper.runs();
    // The size of each, and one rendering: of the picture that lingers only then.
    EXPECT_EQ(runs.size(), 4u);
    for (FakeHelper::Run const& r : runs)
      EXPECT_TRUE(reaped(r.pid)) << r.pid;
    pictures.clear();
  }
  EXPECT_EQ(picturesInFlight(), 0u);
  EXPECT_EQ(openDescriptors(), descriptors);
}

// A helper that exits without an answer is logged with the first line of what it wrote to its
// standard error, escaped and bounded: a kernel that refuses its confinement says so in the line.
TEST(PictureRuns, AHelperWithoutAnAnswerSaysWhy) {
  struct Row {
    char const* what;
    char const* mode;
    std::string reason;  // after "not shown: ", to the line's end
  };
  std::string const longWords = [] {
    std::string s;
    for (int i = 0; i < 100; ++i)
      s += "\u00e9";
    return s + "...";
  }();
  Row const rows[] = {
      {"its confinement refused", "say-refused",
       "the picture helper gave no answer: zorv-picture: no seccomp filter: Operation not permitted"},
      {"control characters", "say-controls",
       "the picture helper gave no answer: \\x1B]0;owned\\x07 refused\\x09filter"},
      {"a long line", "say-long", "the picture helper gave no answer: " + longWords},
      {"nothing written", "say-nothing", "the picture helper gave no answer"},
      {"ended by a signal", "say-signal", "the picture helper ended by signal 11: zorv-picture: broken here"},
  };
  BaseContext context;
  testing_transport::CoutCapture log;
  std::vector<ref_ptr<PictureFile>> pictures;
  std::vector<std::string> paths;
  FakeHelper helper("honest");
  for (Row const& row : rows) {
    paths.push_back(helper.file(std::string(row.mode) + ".svg", smallSvg.substr(0, smallSvg.size() - 6) +
                                                                    "<!-- mode=" + row.mode + " --></svg>"));
    pictures.push_back(loadImage(string(paths.back().c_str())));
  }
  settlePictures();
  std::string text = log.text();
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].what);
    EXPECT_EQ(pictures[i]->state(), PictureState::missing);
    std::string line = "picture " + paths[i] + ": not shown: ";
    size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << text;
    at += line.size();
    EXPECT_EQ(text.substr(at, text.find('\n', at) - at), rows[i].reason);
  }
  pictures.clear();
}

#ifdef ZORV_RUN_TEST_HOOKS
std::atomic<bool> watchingAllocations{false};
std::atomic<size_t> largestAllocation{0};

void onRunTestMalloc(void const volatile*, size_t size) {
  if (!watchingAllocations.load(std::memory_order_relaxed))
    return;
  size_t seen = largestAllocation.load(std::memory_order_relaxed);
  while (size > seen && !largestAllocation.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
}
void onRunTestFree(void const volatile*) {}
#endif

// The pixels of an answer take width x height x 4 bytes of the size asked for: held back until
// the helper's header says that they follow, and a size past the largest picture is asked of no
// helper. The largest allocation of the process while the job runs tells.
TEST(PictureRuns, TheAnswerBufferFollowsTheCheckedHeader) {
#ifndef ZORV_RUN_TEST_HOOKS
  GTEST_SKIP() << "needs the address sanitizer's allocation hooks";
#else
  static bool const hooked = __sanitizer_install_malloc_and_free_hooks(onRunTestMalloc, onRunTestFree) != 0;
  ASSERT_TRUE(hooked);
  struct Row {
    char const* what;
    char const* mode;
    int side;
    PictureOutcome outcome;
    bool runs;           // a helper started for it
    size_t largestFrom;  // the largest allocation at least, and below
    size_t largestBelow;
  };
  constexpr size_t mb = size_t(1) << 20;
  Row const rows[] = {
      {"a helper that refuses the size", "refuse", 8192, PictureOutcome::refused, true, 0, mb},
      {"a helper that announces a size it was not asked for", "other-size", 8192, PictureOutcome::crashed,
       true, 0, mb},
      {"a helper that ends unanswered", "silent", 8192, PictureOutcome::crashed, true, 0, mb},
      {"a size past the largest picture", "refuse", 32768, PictureOutcome::refused, false, 0, mb},
      // What the measure sees: the pixels of an answer, once they follow.
      {"a helper that draws the size asked for", "honest", 1024, PictureOutcome::drawn, true, 4 * mb, 8 * mb},
  };
  BaseContext context;
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    FakeHelper helper(row.mode);
    helper.open();
    std::string path = helper.file("picture.svg", smallSvg);
    ref_ptr<PictureJob> job = new PictureJob(string(path.c_str()), row.side, row.side);
    largestAllocation = 0;
    watchingAllocations = true;
    startPictureJob(job);
    settlePictures();
    watchingAllocations = false;
    EXPECT_EQ(job->answer().outcome, row.outcome) << job->answer().why.c_str();
    EXPECT_EQ(helper.runs().size(), row.runs ? 1u : 0u);
    EXPECT_GE(largestAllocation.load(), row.largestFrom);
    EXPECT_LT(largestAllocation.load(), row.largestBelow);
    if (cairo_surface_t* s = job->takeSurface()) {
      EXPECT_EQ(cairo_image_surface_get_width(s), row.side);
      cairo_surface_flush(s);
      EXPECT_EQ(*reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s)), 0xFFFF0000u);
      cairo_surface_destroy(s);
    }
  }
#endif
}

}  // namespace
