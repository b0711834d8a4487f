// Drawers and surfaces: saving in the six formats read back by outside readers (Python's own
// PNG and BMP readers and the JPEG frame header, pdfinfo, pdftoppm, pdftotext, ghostscript,
// rsvg-convert, xmllint), failing encoders, the export dialog's script, the back buffer, the
// pixel conversion, pictures and their cache, and the scratch context.
#include <gtest/gtest.h>

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "DrawingTesting.h"
#include "base/BaseContext.h"
#include "drawing/CachedImage.h"
#include "drawing/Cairo.h"
#include "drawing/Drawer.h"
#include "drawing/FileDialogs.h"
#include "drawing/FontRecord.h"
#include "drawing/Image.h"
#include "drawing/Surface.h"
#include "platform/Win32.h"
#include "runtime/tests/ShellWord.h"

using namespace drawing_testing;

namespace {

// The part shared by all reader commands. The script path is quoted as one shell word, and
// readPicture adds the picture's path and the points after it.
std::string const reader =
    "python3 " + testing_shell::shellWord(std::string(ZORV_TEST_DATA) + "/read_picture.py");

struct Rgb {
  int r, g, b;
};

// The size and the pixels at the points, as the Python reader sees them.
struct Picture {
  int width = 0, height = 0;
  std::map<std::pair<int, int>, Rgb> pixels;
};

// Runs the Python reader on one file and parses its answer as words: "size" with two numbers, then
// "pixel" with x, y, r, g, b. With no points only the size is of use. A failed run is recorded as
// a test failure but does not stop the caller, which then gets whatever was parsed, at worst a
// picture of 0 by 0.
Picture readPicture(std::string const& path, std::vector<std::pair<int, int>> const& points) {
  std::string command = reader + " " + testing_shell::shellWord(path);
  for (auto const& p : points)
    command += " " + std::to_string(p.first) + "," + std::to_string(p.second);
  auto result = runCommand(command);
  Picture picture;
  EXPECT_EQ(result.status, 0) << result.output;
  std::istringstream lines(result.output);
  std::string word;
  while (lines >> word) {
    if (word == "size") {
      lines >> picture.width >> picture.height;
    } else if (word == "pixel") {
      int x, y;
      Rgb c;
      lines >> x >> y >> c.r >> c.g >> c.b;
      // Keyed by the point, so the order of the answers does not matter. A point the reader did
      // not report comes back from a later operator[] lookup as {0, 0, 0}.
      picture.pixels[{x, y}] = c;
    }
  }
  return picture;
}

// Every 20th pixel both ways, and the three named points.
std::vector<std::pair<int, int>> samplePoints() {
  // The three named points come first. The grid adds 13 rows (y from 10 to 250) of 20 columns (x
  // from 10 to 390), so 263 points in all, each inside a picture of 400 by 260.
  std::vector<std::pair<int, int>> points{{70, 50}, {190, 50}, {5, 5}};
  for (int y = 10; y < 260; y += 20)
    for (int x = 10; x < 400; x += 20)
      points.push_back({x, y});
  return points;
}

// Each channel is compared by itself and the limit is inclusive: tolerance 0 asks for equal
// colours, and 40 accepts 215 against 255.
bool near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// The base context is made first and released last, so the fonts and the drawer live wholly inside
// it. The scratch directory is a plain member and outlasts TearDown, so files written while the
// drawer is released still have a place to go.
class DrawerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context.emplace();
    fonts = new FontManager(samplerFontFiles());
    drawer = new SampleDrawer(fonts->getFontForRecord(FontRecord::make(-16, 400, false, "DejaVu Sans")));
  }
  void TearDown() override {
    // Released in the reverse of the order in SetUp: the drawer was given a font from the manager,
    // and both were made inside the context. A test may already have dropped the drawer itself.
    drawer = nullptr;
    fonts = nullptr;
    context.reset();
  }

  std::optional<BaseContext> context;
  ref_ptr<FontManager> fonts;
  ref_ptr<SampleDrawer> drawer;
  ScratchDir dir;
};

TEST_F(DrawerTest, SixFormatsReadBackAsTheSamePicture) {
  Point size{400, 260};
  // Formats are numbered 1 to 6 without gaps. The file name takes its extension from the same
  // number, which the listing below then checks.
  for (int format = 1; format <= 6; ++format) {
    std::string path = dir / (std::string("drawing.") + export_format::extension(format));
    ASSERT_TRUE(drawer->saveAs(string(path.c_str()), format, size)) << format;
  }
  // Nothing but the six files is left in the directory (no temporary names).
  auto listing = runCommand("ls " + dir.dir());
  // ls writes sorted names, one per line, when its output is not a terminal, so one string
  // comparison finds both missing and surplus files.
  EXPECT_EQ(listing.output, "drawing.bmp\ndrawing.jpeg\ndrawing.pdf\ndrawing.png\ndrawing.ps\ndrawing.svg\n");

  std::vector<std::pair<int, int>> points = samplePoints();
  // The PNG is the reference for the other formats. Its own colours are therefore checked exactly
  // first; otherwise one mistake shared by all formats would pass.
  Picture png = readPicture(dir / "drawing.png", points);
  ASSERT_EQ(png.width, 400);
  ASSERT_EQ(png.height, 260);
  EXPECT_TRUE(near(png.pixels[{70, 50}], {255, 0, 0}, 0));
  EXPECT_TRUE(near(png.pixels[{190, 50}], {0, 0, 255}, 0));
  EXPECT_TRUE(near(png.pixels[{5, 5}], {255, 255, 255}, 0));

  // Raster forms of the other five.
  auto pdfInfo = runCommand("pdfinfo " + dir / "drawing.pdf");
  // One drawing unit must be one PDF point. The leading space keeps a width such as 1400 from
  // matching.
  EXPECT_NE(pdfInfo.output.find(" 400 x 260 pts\n"), std::string::npos) << pdfInfo.output;
  size_t pages = pdfInfo.output.find("Pages:");
  ASSERT_NE(pages, std::string::npos);
  // The 6 is the length of "Pages:", and stoi skips the blanks before the number. The assertion
  // above matters, as npos + 6 would wrap round to 5 and read from the wrong place.
  EXPECT_EQ(std::stoi(pdfInfo.output.substr(pages + 6)), 1);
  auto pdfText = runCommand("pdftotext " + dir / "drawing.pdf" + " -");
  EXPECT_NE(pdfText.output.find("Sample Text"), std::string::npos) << pdfText.output;
  // At 72 dots per inch one point becomes one pixel, so the sample points can be used unchanged.
  // With -singlefile the output is from-pdf.ppm, without a page number in its name.
  ASSERT_EQ(runCommand("pdftoppm -r 72 -singlefile " + dir / "drawing.pdf" + " " + dir / "from-pdf").status,
            0);
  // The page is fixed at 400 by 260 points and drawn at 72 dots per inch, which gives the pixel
  // size of the PNG whatever page size the PostScript file asks for.
  auto gs = runCommand(
      "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 -dDEVICEWIDTHPOINTS=400 "
      "-dDEVICEHEIGHTPOINTS=260 -dFIXEDMEDIA -sOutputFile=" +
      dir / "from-ps.ppm" + " " + dir / "drawing.ps");
  ASSERT_EQ(gs.status, 0) << gs.output;
  auto svgCheck = runCommand("xmllint --noout " + dir / "drawing.svg");
  EXPECT_EQ(svgCheck.status, 0) << svgCheck.output;
  std::string svgText = testing_files::readFile(dir / "drawing.svg");
  // The closing quote is left out so that a unit may follow the number, as in width="400pt".
  EXPECT_NE(svgText.find("width=\"400"), std::string::npos);
  EXPECT_NE(svgText.find("height=\"260"), std::string::npos);
  // 72 dots per inch both ways again maps points to pixels one to one, should the SVG give its
  // size in points.
  ASSERT_EQ(
      runCommand("rsvg-convert -d 72 -p 72 -f png -o " + dir / "from-svg.png" + " " + dir / "drawing.svg")
          .status,
      0);

  // The BMP holds the same pixels as the PNG and must match at each sample point. The other three
  // are drawn again by foreign renderers, so each may differ by more than 40 in a channel at up to
  // 8 of the 263 points.
  struct Form {
    std::string file;
    int tolerance;
    unsigned misses;  // sample points allowed to differ (text edges, JPEG ringing)
  } const forms[] = {
      {"drawing.bmp", 0, 0},
      {"from-pdf.ppm", 40, 8},
      {"from-ps.ppm", 40, 8},
      {"from-svg.png", 40, 8},
  };
  for (Form const& form : forms) {
    Picture other = readPicture(dir / form.file, points);
    EXPECT_EQ(other.width, 400) << form.file;
    EXPECT_EQ(other.height, 260) << form.file;
    unsigned misses = 0;
    for (auto const& p : points)
      misses += !near(other.pixels[p], png.pixels[p], form.tolerance);
    EXPECT_LE(misses, form.misses) << form.file;
    // The two coloured areas are checked apart from the count, since the permitted misses could
    // otherwise hide a wrong colour there.
    EXPECT_TRUE(near(other.pixels[{70, 50}], {255, 0, 0}, form.tolerance)) << form.file;
    EXPECT_TRUE(near(other.pixels[{190, 50}], {0, 0, 255}, form.tolerance)) << form.file;
  }

  // The JPEG: its frame header by the Python reader, its pixels by the system's JPEG decoder.
  Picture jpegHeader = readPicture(dir / "drawing.jpeg", {});
  EXPECT_EQ(jpegHeader.width, 400);
  EXPECT_EQ(jpegHeader.height, 260);
  GdkPixbuf* jpeg = gdk_pixbuf_new_from_file((dir / "drawing.jpeg").c_str(), nullptr);
  ASSERT_TRUE(jpeg);
  auto at = [&](int x, int y) {
    // Rows may be padded, so the row offset comes from the stride and not from width times
    // channels.
    guchar const* p = gdk_pixbuf_read_pixels(jpeg) + y * gdk_pixbuf_get_rowstride(jpeg) +
                      x * gdk_pixbuf_get_n_channels(jpeg);
    return Rgb{p[0], p[1], p[2]};
  };
  unsigned misses = 0;
  // JPEG loses detail, so the limits are wider at edges: 12 points may be off by more than 48.
  // Inside the flat coloured areas below, 16 must do.
  for (auto const& p : points)
    misses += !near(at(p.first, p.second), png.pixels[p], 48);
  EXPECT_LE(misses, 12u);
  EXPECT_TRUE(near(at(70, 50), {255, 0, 0}, 16));
  EXPECT_TRUE(near(at(190, 50), {0, 0, 255}, 16));
  g_object_unref(jpeg);
}

TEST_F(DrawerTest, FormatsOutsideOneToSixDoNothing) {
  for (int format : {0, 7, -1}) {
    EXPECT_FALSE(drawer->saveAs(dir.z("x.out"), format, Point{10, 10})) << format;
    EXPECT_FALSE(testing_files::exists(dir / "x.out"));
  }
  // The format is rejected before any drawing starts, not merely before the file is written.
  EXPECT_EQ(drawer->draws, 0);
}

TEST_F(DrawerTest, EncodersWithoutASaverFailAndLeaveNoFile) {
  ref_ptr<ImageSurface> surface = new ImageSurface(8, 8);
  for (int format : {encoder::gif, encoder::svg, encoder::svgz, 0, 9}) {
    EXPECT_FALSE(surface->saveToFile(dir.z("out.pic"), format)) << format;
    // The whole directory is listed, not just out.pic, so a temporary file left by a failed
    // encoder would be found too.
    EXPECT_EQ(runCommand("ls " + dir.dir()).output, "") << format;
  }
  for (int format : {encoder::bmp, encoder::jpeg, encoder::png, encoder::ico}) {
    char* buffer = nullptr;
    size_t length = 0;
    EXPECT_TRUE(surface->saveToBuffer(buffer, length, format)) << format;
    EXPECT_GT(length, 0u);
    // A successful saveToBuffer hands the memory to the caller, who frees it with g_free. After a
    // failure the pointer is still null, as checked at the end of this test.
    g_free(buffer);
  }
  char* buffer = nullptr;
  size_t length = 0;
  EXPECT_FALSE(surface->saveToBuffer(buffer, length, encoder::gif));
  EXPECT_EQ(buffer, nullptr);
}

TEST_F(DrawerTest, AFileSurfaceWritesItsTargetOnlyWhenReleased) {
  std::string target = dir / "late.pdf";
  ref_ptr<ImageSurface> pdf = new PdfSurface(string(target.c_str()), 100, 50);
  // The context must be destroyed before the surface is let go: a cairo context holds a reference
  // to its surface, which would otherwise outlive the release that is meant to finish the file.
  cairo_t* cr = createCairo(pdf->getCairoSurface());
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_paint(cr);
  cairo_show_page(cr);
  cairo_destroy(cr);
  EXPECT_FALSE(testing_files::exists(target));
  pdf = nullptr;
  ASSERT_TRUE(testing_files::exists(target));
  EXPECT_NE(runCommand("pdfinfo " + target).output.find("100 x 50 pts"), std::string::npos);
  // A target in a directory that does not exist: nothing written, nothing thrown.
  ref_ptr<ImageSurface> lost = new SvgSurface(dir.z("no/such/dir/x.svg"), 10, 10);
  // The failed target shows as a null cairo surface, so a user of a file surface has to check for
  // it before drawing.
  EXPECT_EQ(lost->getCairoSurface(), nullptr);
}

// The scripted file dialogs: requests are numbered, answered by the test.
class ScriptedDialogs final : public IFileDialogs {
 public:
  int32_t saveFile(string const& extension, string const& description, string const& suggested, HWND,
                   Listener const& listener) override {
    log.push_back("save " + std::string(extension.c_str()) + " " + description.c_str() + " " +
                  suggested.c_str());
    // Counting up before use makes 1 the first request number. The listener is only stored here;
    // it runs when the test calls answer.
    listeners[++last] = listener;
    return last;
  }
  void bringToFront(int32_t request) override { log.push_back("front " + std::to_string(request)); }
  void cancel(int32_t request) override {
    log.push_back("cancel " + std::to_string(request));
    listeners.erase(request);
  }
  void answer(int32_t request, std::string const& path) {
    // The listener is copied and taken out of the map before it is called, so the request is
    // already closed if the listener asks for another dialog. An empty path plays the part of a
    // cancelled dialog.
    Listener l = listeners[request];
    listeners.erase(request);
    l(string(path.c_str()));
  }

  std::vector<std::string> log;
  std::map<int32_t, Listener> listeners;
  int32_t last = 0;
};

TEST_F(DrawerTest, ExportAsksTheDialogsOnceAndSavesTheAnswer) {
  ScriptedDialogs dialogs;
  // The scripted dialogs live on this test's stack, so the former ones must be put back before it
  // ends. The checks in between are EXPECTs, which do not return early and skip that.
  IFileDialogs* old = setFileDialogs(&dialogs);
  drawer->exportImage(export_format::png, Point{40, 30}, "chart", nullptr);
  drawer->exportImage(export_format::pdf, Point{40, 30}, "chart", nullptr);  // only raises the first
  // An open dialog is looked for before the format is: 9 is no export format, yet the pending
  // request is still brought to the front.
  drawer->exportImage(9, Point{40, 30}, "chart", nullptr);                   // still only raises
  EXPECT_EQ(dialogs.log,
            (std::vector<std::string>{"save png Portable Network Graphics chart", "front 1", "front 1"}));
  dialogs.answer(1, dir / "chart.png");
  // -1 stands for no open dialog; the drawer has to reach it after an answer, or the next export
  // would only raise a request that is gone.
  EXPECT_EQ(drawer->pendingDialog(), -1);
  EXPECT_EQ(readPicture(dir / "chart.png", {}).width, 40);

  // Cancelled: nothing written; an unknown format asks nothing.
  drawer->exportImage(export_format::svg, Point{40, 30}, "chart", nullptr);
  dialogs.answer(2, "");
  drawer->exportImage(7, Point{40, 30}, "chart", nullptr);
  // Four entries: save and two fronts from the first dialog, then the save for SVG. Format 7 added
  // none.
  EXPECT_EQ(dialogs.log.size(), 4u);
  EXPECT_EQ(runCommand("ls " + dir.dir()).output, "chart.png\n");

  // A drawer that dies with its dialog open drops the request: its listener is never called.
  drawer->exportImage(export_format::pdf, Point{40, 30}, "gone", nullptr);
  EXPECT_EQ(dialogs.log.back(), "save pdf Portable Document Format gone");
  // This drops the last reference while request 3 is open (1 was the PNG, 2 the SVG). The drawer's
  // destruction must cancel it, or a later answer would call into a dead object.
  drawer = nullptr;
  EXPECT_EQ(dialogs.log.back(), "cancel 3");
  EXPECT_TRUE(dialogs.listeners.empty());
  setFileDialogs(old);

  // Without installed dialogs: a log line, nothing else.
  ref_ptr<SampleDrawer> alone = new SampleDrawer(nullptr);
  alone->exportImage(export_format::png, Point{10, 10}, "x", nullptr);
  EXPECT_EQ(alone->pendingDialog(), -1);
}

// A memory context over a 32-bit top-down DIB section.
class Section {
 public:
  Section(int w, int h) {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height makes the rows run from the top down; a positive one would store the
    // bottom row first.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
  }
  ~Section() {
    // The bitmap has to be deselected before it is deleted, which is why the object it replaced is
    // kept until now.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // The mask leaves the three colour bytes in the layout of RGB(), so results compare directly
  // with it.
  COLORREF at(int x, int y) const { return GetPixel(dc, x, y) & 0xFFFFFF; }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

TEST_F(DrawerTest, PaintKeepsTheBackBufferWhileTheSizeStays) {
  Section section(300, 120);
  drawer->paint(section.dc, Point{300, 120});
  EXPECT_EQ(section.at(70, 50), RGB(255, 0, 0));
  EXPECT_EQ(section.at(190, 50), RGB(0, 0, 255));
  EXPECT_EQ(section.at(5, 5), RGB(255, 255, 255));
  cairo_surface_t* first = drawer->backBuffer();
  EXPECT_EQ(cairo_image_surface_get_format(first), CAIRO_FORMAT_RGB24);
  EXPECT_EQ(cairo_image_surface_get_width(first), 300);
  drawer->paint(section.dc, Point{300, 120});
  // An equal pointer shows that the buffer was reused, while the count of 2 shows that its
  // contents were drawn again. The buffer saves the allocation, not the drawing.
  EXPECT_EQ(drawer->backBuffer(), first);
  EXPECT_EQ(drawer->draws, 2);
  drawer->paint(section.dc, Point{250, 100});
  // The width is compared and not the pointer, as a new surface may well be given the address of
  // the freed one.
  EXPECT_EQ(cairo_image_surface_get_width(drawer->backBuffer()), 250);
  EXPECT_EQ(drawer->lastSize().x, 250);
  EXPECT_EQ(drawer->draws, 3);
}

TEST(PixbufToSurface, ConvertsChannelsAndPremultipliesExactly) {
  // Cairo stores colours multiplied by alpha, in a native 32-bit word, hence blue first in memory
  // on a little-endian machine. For {200, 100, 50, 51}: 51 / 255 is a fifth, so red 40, green 20,
  // blue 10. Alpha 0 clears all four bytes whatever the colour was.
  struct Case {
    guchar r, g, b, a;
    unsigned char cb, cg, cr, ca;  // cairo's bytes in memory order
  } const cases[] = {
      {255, 0, 0, 128, 0, 0, 128, 128}, {255, 255, 255, 255, 255, 255, 255, 255},
      {10, 20, 30, 0, 0, 0, 0, 0},      {200, 100, 50, 51, 10, 20, 40, 51},
      {1, 2, 3, 255, 3, 2, 1, 255},
  };
  for (Case const& c : cases) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 1, 1);
    guchar* p = gdk_pixbuf_get_pixels(pixbuf);
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    cairo_surface_t* s = pixbufToSurface(pixbuf);
    ASSERT_TRUE(s);
    EXPECT_EQ(cairo_image_surface_get_format(s), CAIRO_FORMAT_ARGB32);
    unsigned char const* d = cairo_image_surface_get_data(s);
    EXPECT_EQ((std::vector<int>{d[0], d[1], d[2], d[3]}), (std::vector<int>{c.cb, c.cg, c.cr, c.ca}))
        << int(c.r) << "," << int(c.a);
    cairo_surface_destroy(s);
    g_object_unref(pixbuf);
  }
  GdkPixbuf* rgb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 2, 1);
  guchar* p = gdk_pixbuf_get_pixels(rgb);
  // The second pixel of the row: three bytes in for the pixbuf, but four bytes in for cairo, which
  // uses a 32-bit word per pixel even without alpha. The fourth byte is unused in RGB24 and so is
  // not compared.
  p[3] = 11, p[4] = 22, p[5] = 33;
  cairo_surface_t* s = pixbufToSurface(rgb);
  ASSERT_TRUE(s);
  EXPECT_EQ(cairo_image_surface_get_format(s), CAIRO_FORMAT_RGB24);
  unsigned char const* d = cairo_image_surface_get_data(s) + 4;
  EXPECT_EQ((std::vector<int>{d[0], d[1], d[2]}), (std::vector<int>{33, 22, 11}));
  cairo_surface_destroy(s);
  g_object_unref(rgb);
  // Wider than 32768: refused.
  GdkPixbuf* wide = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 32769, 1);
  // The pixbuf itself can be made at this width, so the null below comes from the conversion.
  ASSERT_TRUE(wide);
  EXPECT_EQ(pixbufToSurface(wide), nullptr);
  g_object_unref(wide);
}

// A PNG written by cairo's own writer: a red square on transparent ground.
std::string writePng(ScratchDir const& dir, std::string const& name, int w, int h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 0, 0);
  // With no clip set this covers the whole surface, so each pixel is opaque red.
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_write_to_png(s, (dir / name).c_str());
  cairo_surface_destroy(s);
  return dir / name;
}

// The picture drawn at the size once its rendering has arrived from the picture helper.
ref_ptr<ImageSurface> drawnPicture(IImage* picture, int width, int height) {
  // This first surface only prompts the rendering at this size. Once it has arrived, a second
  // surface is made, because the first was painted before the rendering was there.
  ref_ptr<ImageSurface> asked = new ImageSurface(picture, width, height);
  settlePictures();
  return new ImageSurface(picture, width, height);
}

TEST(Pictures, RasterAndSvgLoadTheirOwnWayAndHugeHeadersAreRefused) {
  ScratchDir dir;
  ref_ptr<IImage> png = loadImage(string(writePng(dir, "icon.png", 16, 12).c_str()));
  // The size is known only after the helper has answered, so each load here is settled before
  // getSize is asked.
  settlePictures();
  EXPECT_TRUE(png->isRaster());
  EXPECT_EQ(png->getSize().x, 16);
  EXPECT_EQ(png->getSize().y, 12);

  testing_files::writeFile(dir / "shape.svg",
                           "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"40\" height=\"20\">"
                           "<rect width=\"40\" height=\"20\" fill=\"#00ff00\"/>"
                           "<image xlink:href=\"icon.png\" width=\"40\" height=\"20\"/></svg>");
  ref_ptr<IImage> svg = loadImage(dir.z("shape.svg"));
  settlePictures();
  EXPECT_FALSE(svg->isRaster());
  EXPECT_EQ(svg->getSize().x, 40);
  EXPECT_EQ(svg->getSize().y, 20);
  // Drawn at twice its size: green all over. The red picture beside it is never loaded.
  ref_ptr<ImageSurface> drawn = drawnPicture(svg.get(), 80, 40);
  unsigned char const* d = cairo_image_surface_get_data(drawn->getCairoSurface());
  // Row 20, column 40, four bytes a pixel: the centre of the 80 by 40 surface. The linked picture
  // comes after the rectangle and has the same size, so it would have turned this point red.
  size_t middle = size_t(20) * cairo_image_surface_get_stride(drawn->getCairoSurface()) + 40 * 4;
  EXPECT_EQ((std::vector<int>{d[middle], d[middle + 1], d[middle + 2], d[middle + 3]}),
            (std::vector<int>{0, 255, 0, 255}));

  // A PNG header that claims 40000 x 40000 pixels: refused before decoding.
  std::string big = testing_files::readFile(writePng(dir, "small.png", 1, 1));
  // In a PNG the width is the big-endian number at bytes 16 to 19 and the height the one at 20 to
  // 23. 0x00009C40 is 40000.
  big[16] = 0, big[17] = 0, big[18] = char(0x9C), big[19] = 0x40;
  big[20] = 0, big[21] = 0, big[22] = char(0x9C), big[23] = 0x40;
  testing_files::writeFile(dir / "huge.png", big);
  ref_ptr<IImage> huge = loadImage(dir.z("huge.png"));
  ref_ptr<IImage> missing = loadImage(dir.z("none.png"));
  testing_files::writeFile(dir / "junk.svg", "<svg width=\"10\"");
  ref_ptr<IImage> junk = loadImage(dir.z("junk.svg"));
  settlePictures();
  // A refused, a missing and a malformed file all look alike to the caller: an image object of
  // size 0, not a null pointer.
  EXPECT_EQ(huge->getSize().x, 0);
  EXPECT_EQ(missing->getSize().x, 0);
  EXPECT_EQ(junk->getSize().x, 0);
}

// "<use>" nested `fold`-fold `levels` deep over one rectangle, blurred or plain: a kilobyte
// that asks for fold^levels drawn rectangles.
std::string nestedUses(int fold, int levels, bool blurred) {
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
      "width=\"400\" height=\"400\"><defs><filter id=\"b\"><feGaussianBlur stdDeviation=\"40\"/>"
      "</filter><rect id=\"a0\" width=\"400\" height=\"400\"";
  svg += blurred ? " filter=\"url(#b)\"/>" : "/>";
  // Group a1 uses the rectangle a0 fold times, a2 uses a1 fold times, and so on. All of it sits in
  // defs, so nothing is drawn until the last use names the top group: fold 4 and levels 7 give
  // 16384 rectangles.
  for (int i = 1; i <= levels; ++i) {
    svg += "<g id=\"a" + std::to_string(i) + "\">";
    for (int k = 0; k < fold; ++k)
      svg += "<use xlink:href=\"#a" + std::to_string(i - 1) + "\"/>";
    svg += "</g>";
  }
  return svg + "</defs><use xlink:href=\"#a" + std::to_string(levels) + "\"/></svg>";
}

// Pictures from a server are read before the renderer gets them: those that ask for more work
// than any picture needs are refused (0 by 0, drawing nothing), the others are drawn.
TEST(Pictures, SvgOverTheWorkBudgetIsRefusedBeforeDrawing) {
  ScratchDir dir;
  std::string const head = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">";
  std::string deep = head;
  // Nesting alone is tested here: these groups hold nothing to draw, so the depth is what gets the
  // file refused.
  for (int i = 0; i < 300; ++i)
    deep += "<g>";
  for (int i = 0; i < 300; ++i)
    deep += "</g>";
  deep += "</svg>";
  std::string shadows =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
      "width=\"40\" height=\"20\"><defs><filter id=\"s\"><feGaussianBlur stdDeviation=\"2\"/>"
      "</filter><circle id=\"c\" r=\"3\" style=\"fill:#00f;filter:url( '#s' )\"/></defs>";
  // Eight blurred circles are ordinary work and must pass. Their filter is named in a style
  // attribute with blanks and quotes inside url(), a form that real files use as well.
  for (int i = 0; i < 8; ++i)
    shadows += "<use xlink:href=\"#c\" x=\"" + std::to_string(4 * i) + "\" y=\"10\"/>";
  shadows += "</svg>";
  // The plain rectangles bracket the budget: 4^6 = 4096 are drawn, 4^8 = 65536 are refused.
  // Blurred ones cost more, so 4^7 = 16384 is refused as well. Accepted cases expect the width
  // written in their own root element, 400 from nestedUses and 40 from the others.
  struct Case {
    char const* what;
    std::string text;
    int width;  // 0: refused
  } const cases[] = {
      {"1 KB of nested uses over a blurred rectangle", nestedUses(4, 7, true), 0},
      {"nested uses over a plain rectangle, 65536 drawn", nestedUses(4, 8, false), 0},
      {"nested uses over a plain rectangle, 4096 drawn", nestedUses(4, 6, false), 400},
      {"a few shadows", shadows, 40},
      {"a use of its own group", head + "<g id=\"g\"><use href=\"#g\"/></g></svg>", 0},
      {"two groups using each other",
       head + "<g id=\"a\"><use href=\"#b\"/></g><g id=\"b\"><use href=\"#a\"/></g></svg>", 0},
      {"a pattern filled with itself",
       head + "<pattern id=\"p\" width=\"4\" height=\"4\"><rect width=\"4\" height=\"4\" fill=\"url(#p)\"/>"
              "</pattern><rect width=\"40\" height=\"20\" fill=\"url(#p)\"/></svg>",
       0},
      {"entities",
       "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>" +
           head + "<text>&b;</text></svg>",
       0},
      {"300 groups deep", deep, 0},
      {"a reference to no element", head + "<use href=\"#none\"/><rect width=\"4\" height=\"4\"/></svg>", 40},
      {"an image holding another SVG document",
       head + "<image width=\"40\" height=\"20\" href=\" DATA:image/svg+xml;base64,PHN2Zy8+\"/></svg>", 0},
  };
  for (Case const& c : cases) {
    // Each case overwrites the same file, so loadImage has to read it again on each call.
    testing_files::writeFile(dir / "picture.svg", c.text);
    ref_ptr<IImage> picture = loadImage(dir.z("picture.svg"));
    settlePictures();
    EXPECT_EQ(picture->getSize().x, c.width) << c.what;
    // A refused picture draws nothing: the surface stays clear.
    ref_ptr<ImageSurface> drawn = drawnPicture(picture.get(), 40, 20);
    unsigned char const* d = cairo_image_surface_get_data(drawn->getCairoSurface());
    size_t middle = size_t(10) * cairo_image_surface_get_stride(drawn->getCairoSurface()) + 20 * 4;
    // Only refused pictures are checked, by the alpha byte at the centre. An accepted one may be
    // clear there too: the 4 by 4 rectangle beside the dangling reference does not reach (20, 10).
    if (c.width == 0) {
      EXPECT_EQ(d[middle + 3], 0) << c.what;
    }
  }

  // Compressed SVG, made by Python's gzip: inflated under the byte limit of a plain file.
  auto gzipped = [&](std::string const& name, std::string const& python) {
    // The Python expression lands inside a double-quoted shell word, so its own double quotes must
    // come with a backslash. The file name is passed as an argument and needs no place in the
    // Python text.
    auto result = runCommand("python3 -c \"import gzip,sys; open(sys.argv[1], 'wb').write(gzip.compress(" +
                             python + "))\" " + testing_shell::shellWord(dir / name));
    EXPECT_EQ(result.status, 0) << result.output;
    return dir.z(name);
  };
  ref_ptr<IImage> small = loadImage(gzipped(
      "small.svgz", "b'<svg xmlns=\\\"http://www.w3.org/2000/svg\\\" width=\\\"30\\\" height=\\\"10\\\"/>'"));
  settlePictures();
  EXPECT_EQ(small->getSize().x, 30);
  // 17 << 20 is 17825792 blanks, which shrink to a small file. Only a limit applied to the
  // inflated bytes can refuse it; the size on disk would not give it away.
  ref_ptr<IImage> bomb = loadImage(
      gzipped("bomb.svgz",
              "b'<svg xmlns=\\\"http://www.w3.org/2000/svg\\\" width=\\\"30\\\" height=\\\"10\\\">' + "
              "b' ' * (17 << 20) + b'</svg>'"));
  settlePictures();
  EXPECT_EQ(bomb->getSize().x, 0);
  // Cut short: no picture.
  std::string whole = testing_files::readFile(dir / "small.svgz");
  testing_files::writeFile(dir / "cut.svgz", whole.substr(0, whole.size() / 2));
  ref_ptr<IImage> cut = loadImage(dir.z("cut.svgz"));
  settlePictures();
  EXPECT_EQ(cut->getSize().x, 0);
}

TEST(Pictures, TheCacheKeepsTenSizesAndSmallRastersOnceAtTheirOwnSize) {
  BaseContext context;
  ScratchDir dir;
  ref_ptr<CachedImage> icon = new CachedImage(string(writePng(dir, "icon.png", 16, 16).c_str()));
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 200);
  cairo_t* cr = cairo_create(target);
  settlePictures();
  // The first draw asks for the rendering and the second one uses it. A target of 64 by 64 is
  // larger than the icon, so the entry is kept at 16 by 16 and scaled while painting.
  icon->draw(cr, RECT{0, 0, 64, 64});
  settlePictures();
  icon->draw(cr, RECT{0, 0, 64, 64});
  EXPECT_EQ(icon->cachedCount(), 1u);
  EXPECT_TRUE(icon->hasSize(Point{16, 16}));
  cairo_surface_flush(target);
  unsigned char const* d = cairo_image_surface_get_data(target);
  // The point (60, 60) lies outside a 16 by 16 icon painted unscaled. Byte 2 of the pixel is red.
  size_t inside = size_t(60) * cairo_image_surface_get_stride(target) + 60 * 4;
  EXPECT_EQ(d[inside + 2], 255);      // scaled up to cover the whole rectangle
  icon->draw(cr, RECT{0, 0, 0, 10});  // empty: nothing
  EXPECT_EQ(icon->cachedCount(), 1u);

  // Sizes below the picture's own are each cached; an eleventh drops the largest.
  for (int s = 15; s >= 6; --s) {
    // Sizes 15 down to 6 are ten entries, eleven with the 16 already there. The last one pushes
    // out 16, the largest, so ten remain. Settling after each draw lets its rendering arrive
    // before the next is asked for.
    icon->draw(cr, RECT{0, 0, s, s});
    settlePictures();
  }
  EXPECT_EQ(icon->cachedCount(), 10u);
  EXPECT_FALSE(icon->hasSize(Point{16, 16}));
  EXPECT_TRUE(icon->hasSize(Point{15, 15}));
  EXPECT_TRUE(icon->hasSize(Point{6, 6}));
  cairo_destroy(cr);
  cairo_surface_destroy(target);

  ref_ptr<ImageCache> cache = new ImageCache;
  // Two requests for one path must share one object, or each user would decode and cache the
  // picture again.
  EXPECT_EQ(cache->get(icon->path()), cache->get(icon->path()));
}

// A rendering of a new size is made off the GUI thread; until it comes the nearest one at hand
// is painted scaled, so that a map's background keeps showing through a zoom.
TEST(Pictures, ANewSizeShowsTheNearestRenderingMeanwhile) {
  BaseContext context;
  ScratchDir dir;
  testing_files::writeFile(dir / "ground.svg",
                           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
                           "<rect width=\"100\" height=\"100\" fill=\"#ff0000\"/></svg>");
  ref_ptr<CachedImage> ground = new CachedImage(dir.z("ground.svg"));
  settlePictures();
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 300, 300);
  cairo_t* cr = cairo_create(target);
  ground->draw(cr, RECT{0, 0, 100, 100});
  settlePictures();
  EXPECT_TRUE(ground->hasSize(Point{100, 100}));
  // Deliberately not settled: the request for 200 by 200 is still open here, so this draw can only
  // use the rendering of 100 by 100.
  ground->draw(cr, RECT{0, 0, 200, 200});
  EXPECT_FALSE(ground->hasSize(Point{200, 200}));
  cairo_surface_flush(target);
  unsigned char const* d = cairo_image_surface_get_data(target);
  // The point (180, 180) was outside the first draw, so red here must come from the second one.
  size_t inside = size_t(180) * cairo_image_surface_get_stride(target) + 180 * 4;
  EXPECT_EQ(d[inside + 2], 255);  // red from the 100-pixel rendering, scaled
  settlePictures();
  EXPECT_TRUE(ground->hasSize(Point{200, 200}));
  // The new rendering joins the old one and does not replace it.
  EXPECT_EQ(ground->cachedCount(), 2u);
  cairo_destroy(cr);
  cairo_surface_destroy(target);
}

// A changed server file is fetched under a new name and the old copy deleted: the cache holds
// the version whose file is there, not every version it ever decoded.
TEST(Pictures, TheCacheLetsAVersionGoWithItsFile) {
  BaseContext context;
  ScratchDir dir;
  ref_ptr<ImageCache> cache = new ImageCache;
  std::string kept = writePng(dir, "kept.png", 8, 8);
  ref_ptr<CachedImage> other = cache->get(string(kept.c_str()));
  std::string previous;
  for (int version = 0; version < 5; ++version) {
    std::string path = writePng(dir, "map-" + std::to_string(version) + ".png", 64 + version, 32);
    // The old file is removed before the new name is asked for, so the cache can notice during
    // that request that the file is gone.
    if (!previous.empty())
      ASSERT_EQ(std::remove(previous.c_str()), 0);
    ref_ptr<CachedImage> now = cache->get(string(path.c_str()));
    settlePictures();
    EXPECT_EQ(now->getImageSize().x, 64 + version);
    // The count stays at 2 through all five rounds. The widths 64 to 68 differ, so the check above
    // also proves that each round got its own version.
    EXPECT_EQ(cache->size(), 2u) << "version " << version << ": the picture's and the other one";
    previous = path;
  }
  // The entry whose file still exists must survive the clearing. The test holds a reference to it,
  // so an equal pointer cannot be a new object at a reused address.
  EXPECT_EQ(cache->get(string(kept.c_str())), other);
}

TEST(ScratchCairo, MadeOnceTranslatedByHalfAPixel) {
  cairo_t* cr = getScratchCairo();
  EXPECT_EQ(getScratchCairo(), cr);
  double x = 0, y = 0;
  // The origin lands on (0.5, 0.5), the centre of a pixel, so lines one unit wide at whole
  // coordinates fill whole pixels.
  cairo_user_to_device(cr, &x, &y);
  EXPECT_EQ(x, 0.5);
  EXPECT_EQ(y, 0.5);
  // The context is shared by its users, so a path left by one would add to the next one's hit
  // test. The path is cleared before use and again afterwards.
  cairo_new_path(cr);
  cairo_rectangle(cr, 0, 0, 2, 2);
  EXPECT_TRUE(cairo_in_fill(cr, 1, 1));
  EXPECT_FALSE(cairo_in_fill(cr, 3, 1));
  cairo_new_path(cr);
  releaseScratchCairo();
  // A released context is made anew on the next request. Its status is checked and not its
  // address, which may be the same as before.
  cairo_t* again = getScratchCairo();
  ASSERT_TRUE(again);
  EXPECT_EQ(cairo_status(again), CAIRO_STATUS_SUCCESS);
  releaseScratchCairo();
}

}  // namespace
