// The paged print renderer read back with poppler's pdfinfo and pdftotext: A4 pages in either
// orientation, a header with the title and the page number and a footer with the server's time
// on every page, a table whose rows continue on the next pages under a repeated header row,
// every row once and in order, a long title cut to its line, and a font too large for a page
// ending the document instead of asking for pages for ever.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DrawingTesting.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/BaseObject.h"
#include "common/object/TypeRegistry.h"
#include "drawing/print/PrintDrawer.h"
#include "drawing/print/TablePrintBlock.h"

namespace {

using drawing_testing::runCommand;
using drawing_testing::ScratchDir;

// A document whose font and clock the test chooses.
class TestDocument final : public PrintDrawer {
 public:
  // The font may be null, which is how the last test gets a document without one.
  TestDocument(string const& title, bool landscape, ScaledFont* font)
      : PrintDrawer(nullptr, title, landscape), font_(font) {}

 protected:
  ref_ptr<ScaledFont> reportFont() override { return font_; }
  // 14 Mar 2026 09:26:40.
  uint32_t serverLocalTime() override { return 1773480400; }

 private:
  ref_ptr<ScaledFont> font_;
};

// The name (or its number) on the cell's text line.
TablePrintBlock::CellPainter printedText(bool number) {
  // The flag is captured by value because the painter is kept by the block and runs after this
  // function has returned. The index counts from 0, so the first row prints 1 beside row-001.
  return [number](cairo_t* cr, BaseObject* row, int index, Rect const& cell) {
    std::string text = number ? std::to_string(index + 1) : std::string(row->name().c_str());
    cairo_font_extents_t e;
    cairo_font_extents(cr, &e);
    // cairo places text by its baseline, so moving down by the ascent keeps the glyphs below the
    // cell's top edge.
    cairo_move_to(cr, cell.left, cell.top + e.ascent);
    cairo_show_text(cr, text.c_str());
  };
}

class PrintDrawerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerObjectTypes();
    fonts_ = new FontManager(drawing_testing::samplerFontFiles());
    font_ = fonts_->getScaledFont(fonts_->getFace("DejaVu Sans", false, false), 10);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the font
    // unchecked.
    ASSERT_TRUE(font_);
    rows_ = new LocalEnum<BaseObject>;
  }
  // Names are padded to three digits, so up to 999 rows they are seven characters long, the length
  // the first test cuts from the page text.
  void addRows(int count) {
    for (int i = 1; i <= count; ++i) {
      char name[16];
      snprintf(name, sizeof name, "row-%03d", i);
      ASSERT_TRUE(rows_->add(new BaseObject(BaseObject::noId, name)));
    }
  }
  ref_ptr<TablePrintBlock> tableOfRows(int columns) {
    ref_ptr<TablePrintBlock> block = new TablePrintBlock(rows_);
    block->addColumn(printedText(false), "Name", 120);
    if (columns > 1)
      block->addColumn(printedText(true), "Number", 60);
    return block;
  }
  int pagesOf(std::string const& path) {
    std::string info = runCommand("pdfinfo " + path).output;
    size_t at = info.find("Pages:");
    // Gives -1 when pdfinfo printed no page count, so a failed command cannot pass for a document.
    // The 6 skips "Pages:", and stoi skips the blanks after it.
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
  }
  std::string pageText(std::string const& path, int page) {
    std::string n = std::to_string(page);
    // The same first and last page limits the text to one page. The layout option keeps a row's
    // cells side by side on one line, which the index check relies on, and the final dash sends
    // the text to standard output.
    return runCommand("pdftotext -layout -f " + n + " -l " + n + " " + path + " -").output;
  }

  ScratchDir dir_;
  ref_ptr<FontManager> fonts_;
  ref_ptr<ScaledFont> font_;
  ref_ptr<LocalEnum<BaseObject>> rows_;
};

TEST_F(PrintDrawerTest, RowsContinueOnTheNextPagesUnderTheHeaderRow) {
  addRows(130);
  ref_ptr<TestDocument> doc = new TestDocument("Devices of the north site", false, font_);
  doc->addBlock(tableOfRows(2));
  // A4 in points, upright; the landscape test expects the same two numbers swapped.
  EXPECT_EQ(doc->pageSize(), (Point{595, 841}));
  std::string path = dir_ / "table.pdf";
  ASSERT_TRUE(doc->saveAs(string(path.c_str()), export_format::pdf, doc->pageSize()));
  std::string info = runCommand("pdfinfo " + path).output;
  EXPECT_NE(info.find("595 x 841 pts"), std::string::npos) << info;
  int pages = pagesOf(path);
  ASSERT_GE(pages, 2);
  // The page count is compared only after saving, since saving is what draws the pages.
  EXPECT_EQ(uint32_t(pages), doc->pageCount());

  // Collects across all pages, so a row lost or repeated at a page break shows up in the total.
  std::vector<std::string> seen;
  for (int page = 1; page <= pages; ++page) {
    std::string text = pageText(path, page);
    EXPECT_NE(text.find("Devices of the north site"), std::string::npos) << page;
    EXPECT_NE(text.find("page " + std::to_string(page)), std::string::npos) << page;
    EXPECT_NE(text.find("Mar/14/2026 09:26:40"), std::string::npos) << page;
    EXPECT_NE(text.find("Name"), std::string::npos) << "the header row on page " << page;
    EXPECT_NE(text.find("Number"), std::string::npos) << page;
    size_t at = 0;
    while ((at = text.find("row-", at)) != std::string::npos) {
      seen.push_back(text.substr(at, 7));
      // The name has just been added, so the size is this row's number counted from 1. The third
      // name found, on whichever page, must have 3 as the next text after the blanks.
      std::string number = std::to_string(seen.size());
      size_t after = text.find_first_not_of(' ', at + 7);
      EXPECT_EQ(text.substr(after, number.size()), number) << "the row index beside " << seen.back();
      // Steps past the name just read; otherwise the search would find it again for ever.
      at += 7;
    }
  }
  // Must hold before the loop: the count catches missing or doubled rows, and the loop then checks
  // each name against its position.
  ASSERT_EQ(seen.size(), 130u) << "every row once";
  for (size_t i = 0; i < seen.size(); ++i) {
    char want[32];
    snprintf(want, sizeof want, "row-%03zu", i + 1);
    EXPECT_EQ(seen[i], want) << "in order";
  }
}

TEST_F(PrintDrawerTest, LandscapePagesAndALongTitleCutToItsLine) {
  addRows(3);
  // About twice what one line of a landscape page holds in this font.
  std::string title = "A title long enough to pass the whole width of the header line";
  // The title starts at 62 characters and grows by 25 each time, so it stops after eight additions
  // at 262.
  while (title.size() < 260)
    title += " and then some more words";
  // The marker goes at the very end, so its absence from the page shows that the title was cut,
  // while its opening words must still be there.
  title += " ending in TAILWORD";
  ref_ptr<TestDocument> doc = new TestDocument(string(title.c_str()), true, font_);
  doc->addBlock(tableOfRows(1));
  EXPECT_EQ(doc->pageSize(), (Point{841, 595}));
  std::string path = dir_ / "wide.pdf";
  ASSERT_TRUE(doc->saveAs(string(path.c_str()), export_format::pdf, doc->pageSize()));
  EXPECT_NE(runCommand("pdfinfo " + path).output.find("841 x 595 pts"), std::string::npos);
  EXPECT_EQ(pagesOf(path), 1);
  std::string text = pageText(path, 1);
  EXPECT_NE(text.find("A title long enough"), std::string::npos) << text;
  EXPECT_EQ(text.find("TAILWORD"), std::string::npos) << "cut to one line";
  EXPECT_NE(text.find("page 1"), std::string::npos);
  for (char const* row : {"row-001", "row-002", "row-003"})
    EXPECT_NE(text.find(row), std::string::npos) << row;
}

TEST_F(PrintDrawerTest, AFontTooLargeForThePageEndsTheDocument) {
  addRows(5);
  // At size 400 the header, the footer and the table's header row cannot all fit in a height of
  // 841, so no row ever finds room.
  ref_ptr<ScaledFont> huge = fonts_->getScaledFont(fonts_->getFace("DejaVu Sans", false, false), 400);
  ref_ptr<TestDocument> doc = new TestDocument("Huge", false, huge);
  doc->addBlock(tableOfRows(2));
  std::string path = dir_ / "huge.pdf";
  // Saving still reports success; the document simply ends early, without any rows.
  ASSERT_TRUE(doc->saveAs(string(path.c_str()), export_format::pdf, doc->pageSize()));
  EXPECT_LE(doc->pageCount(), 2u);
  // The drawer's count and the file must agree even when drawing stops early.
  EXPECT_EQ(uint32_t(pagesOf(path)), doc->pageCount());
  EXPECT_EQ(pageText(path, 1).find("row-"), std::string::npos);
}

TEST_F(PrintDrawerTest, WithoutAFontNothingIsDrawn) {
  addRows(2);
  ref_ptr<TestDocument> doc = new TestDocument("None", false, nullptr);
  doc->addBlock(tableOfRows(1));
  std::string path = dir_ / "none.pdf";
  // A missing font is not a failure to save. The drawer counts no pages, and the file is checked
  // for row text rather than for its own page count.
  ASSERT_TRUE(doc->saveAs(string(path.c_str()), export_format::pdf, doc->pageSize()));
  EXPECT_EQ(doc->pageCount(), 0u);
  EXPECT_EQ(pageText(path, 1).find("row-"), std::string::npos);
}

}  // namespace
