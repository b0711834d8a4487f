// The font sample's pixels, read back from the headless display: the sample text in the record's
// font, centred on the button face; a bold record inks more than a regular one, a larger size is
// taller and wider, a negative height draws as its magnitude, and without a font manager or with
// an empty height only the background shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ControlBench.h"
#include "drawing/FontManager.h"
#include "drawing/FontRecord.h"
#include "gui/value/FontSample.h"

namespace {

namespace hl = platform::headless;

constexpr char sampleFamily[] = "DejaVu Sans";

// What the sample drew: the pixels that are not the background, how dark they are in sum, and
// the rectangle around them.
struct SampleInk {
  int pixels = 0;
  long darkness = 0;
  Rect box;
  std::vector<COLORREF> all;
};

class FontSampleTest : public guitest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    session = new Session;
    std::string const dir = "/usr/share/fonts/truetype/dejavu/";
    session->setFontManager(new FontManager(vector<string>{string((dir + "DejaVuSans.ttf").c_str()),
                                                           string((dir + "DejaVuSans-Bold.ttf").c_str())}));
    sample = createFontSample(frame->window, session);
    ASSERT_TRUE(sample);
    place(sample->getWindow(), Rect(10, 10, 10 + width, 10 + height));
  }
  void TearDown() override {
    sample = nullptr;
    session = nullptr;
    ControlTest::TearDown();
  }
  SampleInk show(vector<uint8_t> const& record) {
    sample->setValue(&record);
    settle();
    SampleInk ink;
    HWND h = sample->getHandle();
    COLORREF face = Color(COLOR_BTNFACE).colorRef();
    int left = width, top = height, right = 0, bottom = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        COLORREF c = hl::pixel(h, x, y) & 0xFFFFFF;
        ink.all.push_back(c);
        if (c == face)
          continue;
        ++ink.pixels;
        ink.darkness += 3 * 255 - (GetRValue(c) + GetGValue(c) + GetBValue(c));
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
      }
    }
    if (ink.pixels)
      ink.box = Rect(left, top, right, bottom);
    return ink;
  }

  static constexpr int width = 300;
  static constexpr int height = 80;
  ref_ptr<Session> session;
  ref_ptr<FontSample> sample;
};

TEST_F(FontSampleTest, InkFollowsTheRecord) {
  SampleInk regular = show(FontRecord::make(14, 400, false, sampleFamily));
  ASSERT_GT(regular.pixels, 0);
  // The ink is dark (black text) and centred within a few pixels both ways.
  EXPECT_GT(regular.darkness / regular.pixels, 255);
  EXPECT_LE(std::abs((regular.box.left + regular.box.right) - width), 4);
  EXPECT_LE(std::abs((regular.box.top + regular.box.bottom) - height), 6);
  // No larger than the text at 14 pixels can be: 11 characters of at most one em each.
  EXPECT_LT(regular.box.width(), 11 * 14);
  EXPECT_LT(regular.box.height(), 2 * 14);

  struct Case {
    char const* name;
    vector<uint8_t> record;
    bool moreInk;  // than the regular 14
    bool taller;   // than the regular 14
    bool sameAsRegular;
  };
  Case const cases[] = {
      {"bold 14", FontRecord::make(14, 700, false, sampleFamily), true, false, false},
      {"weight 699 is regular", FontRecord::make(14, 699, false, sampleFamily), false, false, true},
      {"height -14", FontRecord::make(-14, 400, false, sampleFamily), false, false, true},
      {"size 28", FontRecord::make(28, 400, false, sampleFamily), true, true, false},
  };
  for (Case const& c : cases) {
    SampleInk ink = show(c.record);
    ASSERT_GT(ink.pixels, 0) << c.name;
    if (c.sameAsRegular) {
      EXPECT_TRUE(ink.all == regular.all) << c.name;
      continue;
    }
    EXPECT_EQ(ink.darkness > regular.darkness * 5 / 4, c.moreInk) << c.name;
    EXPECT_EQ(ink.box.height() > regular.box.height() * 3 / 2, c.taller) << c.name;
    EXPECT_GE(ink.box.width(), regular.box.width()) << c.name;
  }
  // Twice the size is about twice as wide.
  SampleInk large = show(FontRecord::make(28, 400, false, sampleFamily));
  EXPECT_GT(large.box.width(), regular.box.width() * 3 / 2);
}

TEST_F(FontSampleTest, OnlyTheBackgroundWithoutAFont) {
  struct Case {
    char const* name;
    vector<uint8_t> record;
    bool withManager;
  };
  Case const cases[] = {
      {"no font manager", FontRecord::make(14, 400, false, sampleFamily), false},
      {"height 0", FontRecord::make(0, 400, false, sampleFamily), true},
      {"an empty record", vector<uint8_t>(), true},
  };
  for (Case const& c : cases) {
    if (!c.withManager)
      session->setFontManager(nullptr);
    SampleInk ink = show(c.record);
    EXPECT_EQ(ink.pixels, 0) << c.name;
    // The record is kept as given, padded to its 60 bytes.
    ASSERT_EQ(sample->record().size(), FontSample::recordSize) << c.name;
    EXPECT_TRUE(std::equal(c.record.begin(), c.record.end(), sample->record().begin())) << c.name;
  }
}

}  // namespace
