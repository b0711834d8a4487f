// Pictures a hostile server can send, each through the map's real drawing path (a node's
// picture, fetched, sized, rendered and painted): every one is refused or drawn in bounded time
// and memory, the test process lives on, and what cut a hostile one is the picture helper's
// limits (small ones here, so that each row ends soon), costing only that picture.
#include <gtest/gtest.h>

#include <cairo.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "MapTesting.h"
#include "base/BaseContext.h"
#include "drawing/PictureJobs.h"
#include "drawing/PictureProcess.h"
#include "message/tests/TransportFakes.h"

namespace {

using drawing_testing::ScratchDir;

// Small limits for the rows that must be cut, restored afterwards.
class TestLimits {
 public:
  explicit TestLimits(PictureLimits const& limits) : old_(pictureLimits()) { setPictureLimits(limits); }
  ~TestLimits() { setPictureLimits(old_); }

 private:
  PictureLimits old_;
};

PictureLimits smallLimits() {
  PictureLimits limits;
  limits.cpuSeconds = 1;
  limits.memoryMegabytes = 384;
  // Well past the processor limit: a loaded machine gives the helper its second later, and a
  // row cut at the deadline instead is cut by a limit all the same.
  limits.deadlineMilliseconds = 10000;
  return limits;
}

std::string svgOpen(int width, int height) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(height) + "\">";
}

std::string convolveOrder25() {
  std::string kernel;
  for (int i = 0; i < 625; ++i)
    kernel += i ? " 1" : "1";
  return svgOpen(100, 100) + "<filter id=\"f\"><feConvolveMatrix order=\"25\" kernelMatrix=\"" + kernel +
         "\"/></filter><rect width=\"100\" height=\"100\" filter=\"url(#f)\"/></svg>";
}

// The blur comes from the style sheet, which the document's budget does not read.
std::string styledBlur() {
  std::string svg =
      svgOpen(2000, 2000) +
      "<style>rect{filter:url(#b)}</style><filter id=\"b\"><feGaussianBlur stdDeviation=\"300\"/>"
      "</filter>";
  for (int i = 0; i < 200; ++i)
    svg += "<rect x=\"" + std::to_string(i * 9) + "\" width=\"1900\" height=\"1900\"/>";
  return svg + "</svg>";
}

std::string turbulence() {
  return svgOpen(2000, 2000) +
         "<filter id=\"t\"><feTurbulence baseFrequency=\"0.01\" numOctaves=\"1000000\"/></filter>"
         "<rect width=\"2000\" height=\"2000\" filter=\"url(#t)\"/></svg>";
}

std::string dashedOutline() {
  return svgOpen(100, 100) + "<path d=\"M0 0H100000000\" stroke=\"#000\" stroke-dasharray=\"0.01\"/></svg>";
}

std::string longText() {
  return svgOpen(1000, 100) + "<text y=\"50\">" + std::string(1000000, 'W') + "</text></svg>";
}

std::string crossingPath() {
  std::string svg = svgOpen(1000, 1000) + "<path fill-rule=\"evenodd\" d=\"M0 0";
  svg.reserve(svg.size() + 700000 * 12);
  for (int i = 0; i < 700000; ++i)
    svg += (i & 1) ? " L1000 " + std::to_string(i % 1000) : " L0 " + std::to_string((i * 7) % 1000);
  return svg + "\"/></svg>";
}

void putBe32(std::string& out, uint32_t v) {
  out += char(v >> 24);
  out += char(v >> 16);
  out += char(v >> 8);
  out += char(v);
}

void pngChunk(std::string& out, char const* type, std::string const& data) {
  putBe32(out, uint32_t(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  putBe32(out, uint32_t(crc32(0, reinterpret_cast<Bytef const*>(body.data()), uInt(body.size()))));
}

std::string deflated(std::string const& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<Bytef const*>(raw.data()),
            uLong(raw.size()), 9);
  out.resize(size);
  return out;
}

// A one-bit palette PNG of one colour, `extra` chunks before its pixels.
std::string palettePng(uint32_t width, uint32_t height, uint32_t rgb,
                       std::string const& extra = std::string()) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  putBe32(header, width);
  putBe32(header, height);
  header += std::string("\x01\x03\x00\x00\x00", 5);
  pngChunk(png, "IHDR", header);
  pngChunk(png, "PLTE", std::string{char(rgb >> 16), char(rgb >> 8), char(rgb)});
  png += extra;
  std::string row(1 + (width + 7) / 8, '\0');
  std::string raw;
  raw.reserve(row.size() * height);
  for (uint32_t y = 0; y < height; ++y)
    raw += row;
  pngChunk(png, "IDAT", deflated(raw));
  pngChunk(png, "IEND", std::string());
  return png;
}

// 16 x 16, with 100 zTXt chunks that each inflate to 7 MB.
std::string compressedTextPng() {
  std::string text = deflated(std::string(7u << 20, 'z'));
  std::string chunks;
  for (int i = 0; i < 100; ++i)
    pngChunk(chunks, "zTXt", std::string("Comment\0\0", 9) + text);
  return palettePng(16, 16, 0x808080, chunks);
}

// Bits into JPEG entropy-coded bytes (0xFF followed by a stuffed 0).
class JpegBits {
 public:
  explicit JpegBits(std::string& out) : out_(out) {}
  void put(uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
      byte_ = uint8_t(byte_ << 1 | ((bits >> i) & 1));
      if (++filled_ == 8)
        flush();
    }
  }
  void end() {
    while (filled_)
      put(1, 1);
  }

 private:
  void flush() {
    out_ += char(byte_);
    if (byte_ == 0xFF)
      out_ += '\0';
    byte_ = 0;
    filled_ = 0;
  }
  std::string& out_;
  uint8_t byte_ = 0;
  int filled_ = 0;
};

void jpegSegment(std::string& out, uint8_t marker, std::string const& body) {
  out += char(0xFF);
  out += char(marker);
  out += char((body.size() + 2) >> 8);
  out += char(body.size() + 2);
  out += body;
}

// A progressive grey JPEG of 8000 x 8000 in 20,000 scans: a DC scan, then AC scans that each
// end every block at once (one end-of-band run after another), so each scan is a few dozen
// bytes while the decoder passes over the whole picture for it.
std::string manyScanJpeg() {
  constexpr int side = 8000, blocks = (side / 8) * (side / 8);
  std::string jpeg = "\xFF\xD8";
  jpegSegment(jpeg, 0xDB, std::string(1, '\0') + std::string(64, '\x01'));
  jpegSegment(
      jpeg, 0xC2,
      std::string{8, char(side >> 8), char(side & 0xFF), char(side >> 8), char(side & 0xFF), 1, 1, 0x11, 0});
  // One code each: DC difference category 0, AC run EOB14 ("0" both).
  std::string counts(16, '\0');
  counts[0] = 1;
  jpegSegment(jpeg, 0xC4, std::string(1, '\x00') + counts + std::string(1, '\x00'));
  jpegSegment(jpeg, 0xC4, std::string(1, '\x10') + counts + std::string(1, '\xE0'));
  jpegSegment(jpeg, 0xDA, std::string{1, 1, 0x00, 0, 0, 0});
  {
    JpegBits bits(jpeg);
    for (int i = 0; i < blocks; ++i)
      bits.put(0, 1);
    bits.end();
  }
  for (int scan = 1; scan < 20000; ++scan) {
    jpegSegment(jpeg, 0xDA, std::string{1, 1, 0x00, 1, 63, 0});
    JpegBits bits(jpeg);
    for (int left = blocks; left > 0;) {
      int run = left > 32767 ? 32767 : left;
      if (run < 16384)
        run = left;  // the last run of a scan holds what is left (at least 16384 here)
      bits.put(0, 1);
      bits.put(uint32_t(run - 16384), 14);
      left -= run;
    }
    bits.end();
  }
  jpeg += "\xFF\xD9";
  return jpeg;
}

bool isLimit(PictureOutcome o) {
  return o == PictureOutcome::cpuLimit || o == PictureOutcome::memoryLimit || o == PictureOutcome::deadline;
}

// Paints the node into a 200 x 200 surface (RGB24, white ground).
cairo_surface_t* paintNode(MapNodeDrawable* n) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 200);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  n->prepare();
  n->draw(cr, Point{}, false);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  return s;
}

TEST(HostilePictures, EachIsCutByTheHelpersLimitsOrDrawnBounded) {
  BaseContext context;
  ScratchDir dir;
  TestLimits limits(smallLimits());
  struct Row {
    char const* what;
    char const* name;
    std::string bytes;
    uint32_t scale;
    bool drawn;     // drawn, bounded; else missing, cut by a limit
    bool mayCrash;  // a crash of the decoder counts too
    // Either: the renderer gives up the work when an allocation fails at the memory limit
    // (cairo the dashes, the text layout its glyphs) and the picture comes back empty or in
    // part, or the work runs into the processor limit. Bounded both ways.
    bool mayDraw = false;
  };
  std::vector<Row> rows;
  rows.push_back({"feConvolveMatrix of order 25", "convolve.svg", convolveOrder25(), 100, false, true});
  rows.push_back(
      {"a blur through a style sheet over 200 rectangles", "styled.svg", styledBlur(), 100, false, false});
  rows.push_back({"feTurbulence of a million octaves", "turbulence.svg", turbulence(), 100, false, false});
  rows.push_back(
      {"an outline of 10^8 units dashed every 0.01", "dashes.svg", dashedOutline(), 100, false, false, true});
  rows.push_back({"one text of 10^6 glyphs", "text.svg", longText(), 100, false, false, true});
  rows.push_back({"one path of 700,000 crossing segments", "path.svg", crossingPath(), 100, false, false});
  rows.push_back(
      {"progressive JPEG of 8000 x 8000 in 20,000 scans", "scans.jpg", manyScanJpeg(), 1, false, false});
  rows.push_back(
      {"16 x 16 PNG with 100 zTXt chunks of 7 MB", "text.png", compressedTextPng(), 100, false, false});
  rows.push_back({"an 8000 x 8000 SVG at a scale of 400 %", "canvas.svg",
                  svgOpen(8000, 8000) + "<rect width=\"8000\" height=\"8000\" fill=\"#0000ff\"/></svg>", 400,
                  true, false});

  map_testing::TestOwner owner;
  owner.withFonts = false;
  std::vector<ref_ptr<MapNodeDrawable>> nodes;
  for (size_t i = 0; i < rows.size(); ++i) {
    testing_files::writeFile(dir / rows[i].name, rows[i].bytes);
    owner.files[uint32_t(i + 1)] = dir / rows[i].name;
    ref_ptr<MapNodeDrawable> n = owner.node(uint32_t(100 + i), item_type::network, 0, 0);
    n->element()->itemUseImage = n->element()->itemUseImageScale = true;
    n->element()->itemImage = uint32_t(i + 1);
    n->element()->itemImageScale = rows[i].scale;
    nodes.push_back(n);
  }
  testing_transport::CoutCapture log;
  // All rows at once: the size of each, then a rendering for the painting, then the painting.
  for (auto& n : nodes)
    n->reset();
  settlePictures();
  for (auto& n : nodes)
    cairo_surface_destroy(paintNode(n));
  settlePictures();
  std::string text = log.text();
  for (size_t i = 0; i < rows.size(); ++i) {
    Row const& row = rows[i];
    CachedImage* image = nodes[i]->image();
    ASSERT_TRUE(image) << row.what;
    PictureFile* picture = image->picture();
    std::string line = "picture " + (dir / row.name) + ": not shown: ";
    size_t at = text.find(line);
    if (row.drawn) {
      EXPECT_EQ(picture->state(), PictureState::shown) << row.what;
      EXPECT_EQ(at, std::string::npos) << row.what << "\n" << text;
      // Shown 32000 pixels wide, rendered at no more than twice a 1024-pixel square's area.
      EXPECT_EQ(nodes[i]->imageSize().x, 32000) << row.what;
      EXPECT_TRUE(image->hasSize(Point{1024, 1024})) << row.what;
      EXPECT_LE(image->cachedBytes(), uint64_t(1024) * 1024 * 4) << row.what;
      cairo_surface_t* s = paintNode(nodes[i]);
      uint32_t px = *reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                                 100 * cairo_image_surface_get_stride(s) + 100 * 4) &
                    0xFFFFFF;
      EXPECT_EQ(px, 0x0000FFu) << row.what;
      cairo_surface_destroy(s);
      continue;
    }
    if (row.mayDraw && picture->state() == PictureState::shown) {
      EXPECT_EQ(at, std::string::npos) << row.what;
      continue;
    }
    EXPECT_EQ(picture->state(), PictureState::missing) << row.what;
    EXPECT_TRUE(isLimit(picture->failure()) ||
                (row.mayCrash && picture->failure() == PictureOutcome::crashed))
        << row.what << ": outcome " << int(picture->failure()) << "\n"
        << text;
    EXPECT_EQ(nodes[i]->imageSize().x, 0) << row.what;
    // One line for the picture, however often it was asked for.
    ASSERT_NE(at, std::string::npos) << row.what << "\n" << text;
    EXPECT_EQ(text.find(line, at + 1), std::string::npos) << row.what;
    // Painted without it: no rendering is held, and painting asks for none.
    EXPECT_EQ(image->cachedCount(), 0u) << row.what;
    cairo_surface_destroy(paintNode(nodes[i]));
    EXPECT_EQ(picturesInFlight(), 0u) << row.what;
  }
}

// Twelve different large pictures on one map's items: the renderings are held to the cache's
// budget, the least recently painted let go first, and no decoded picture stays in the program.
TEST(HostilePictures, TheCacheHoldsItsRenderingsToItsBudget) {
  BaseContext context;
  ScratchDir dir;
  map_testing::TestOwner owner;
  owner.withFonts = false;
  // Each picture is shown at 3 %, 245 x 122 (117 KB); ten fit the budget.
  owner.images->setBudget(uint64_t(10) * 245 * 122 * 4);
  std::vector<ref_ptr<MapNodeDrawable>> nodes;
  for (uint32_t i = 0; i < 12; ++i) {
    std::string name = "large-" + std::to_string(i) + ".png";
    testing_files::writeFile(dir / name, palettePng(8192, 4096, 0x101010 * (i + 1)));
    owner.files[i + 1] = dir / name;
    ref_ptr<MapNodeDrawable> n = owner.node(200 + i, item_type::network, 0, 0);
    n->element()->itemUseImage = n->element()->itemUseImageScale = true;
    n->element()->itemImage = i + 1;
    n->element()->itemImageScale = 3;
    nodes.push_back(n);
  }
  for (auto& n : nodes)
    n->reset();
  settlePictures();
  for (auto& n : nodes) {
    ASSERT_EQ(n->image()->state(), PictureState::shown);
    EXPECT_EQ(n->imageSize().x, 245);
  }
  for (auto& n : nodes) {
    cairo_surface_destroy(paintNode(n));
    settlePictures();
  }
  EXPECT_EQ(owner.images->size(), 12u);
  EXPECT_LE(owner.images->heldBytes(), owner.images->budget());
  // The first two painted went first; the last ten are held.
  EXPECT_EQ(nodes[0]->image()->cachedCount(), 0u);
  EXPECT_EQ(nodes[1]->image()->cachedCount(), 0u);
  for (size_t i = 2; i < nodes.size(); ++i)
    EXPECT_EQ(nodes[i]->image()->cachedCount(), 1u) << i;
  // Painting the first again brings it back and lets go of the least recently painted now.
  cairo_surface_destroy(paintNode(nodes[0]));
  settlePictures();
  EXPECT_EQ(nodes[0]->image()->cachedCount(), 1u);
  EXPECT_EQ(nodes[2]->image()->cachedCount(), 0u);
  EXPECT_LE(owner.images->heldBytes(), owner.images->budget());
}

}  // namespace
