// The program's toolbar and menu pictures: each disabled picture is its enabled one greyed (the
// same shape, every shown pixel a grey), the enabled ones in colour, and no two commands share a
// picture; every picture the rows ask for exists.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "client/files/FileTypes.h"
#include "client/router/QenRowTypes.h"
#include "client/views/ClientTool.h"
#include "gui/control/Control.h"
#include "platform/Win32.h"
#include "platform/headless/Headless.h"

namespace {

// The bitmap's pixels, row by row; empty when it cannot be loaded.
std::vector<COLORREF> programPicture(uint32_t id, SIZE* size) {
  std::vector<COLORREF> out;
  HBITMAP bitmap = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id));
  BITMAP info{};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info))
    return out;
  *size = SIZE{info.bmWidth, info.bmHeight};
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (int y = 0; y < info.bmHeight; ++y)
    for (int x = 0; x < info.bmWidth; ++x)
      out.push_back(GetPixel(dc, x, y));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return out;
}

constexpr COLORREF transparent = RGB(255, 192, 192);

bool isGrey(COLORREF c) {
  return GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c);
}

TEST(ProgramPicturesTest, DisabledPicturesAreTheEnabledOnesGreyed) {
  platform::headless::install();
  // Add, Remove, Enable, Disable, Notes and their disabled pictures.
  for (uint32_t enabled = 2003; enabled <= 2007; ++enabled) {
    SCOPED_TRACE(enabled);
    SIZE a{}, b{};
    std::vector<COLORREF> on = programPicture(enabled, &a);
    std::vector<COLORREF> off = programPicture(enabled + 17, &b);
    ASSERT_FALSE(on.empty());
    ASSERT_EQ(a.cx, b.cx);
    ASSERT_EQ(a.cy, b.cy);
    bool coloured = false;
    for (std::size_t i = 0; i < on.size(); ++i) {
      EXPECT_EQ(on[i] == transparent, off[i] == transparent) << "pixel " << i;
      if (off[i] != transparent) {
        EXPECT_TRUE(isGrey(off[i])) << "pixel " << i;
      }
      coloured = coloured || (on[i] != transparent && !isGrey(on[i]));
    }
    EXPECT_TRUE(coloured) << "the enabled picture has colour";
  }
}

TEST(ProgramPicturesTest, EachCommandHasAPictureOfItsOwn) {
  platform::headless::install();
  uint32_t const commands[] = {2003, 2004, 2005, 2006, 2007, 2014, 2018, 2042, 2105, 2110,
                               2116, 2118, 2119, 2121, 2122, 2123, 2124, 2125, 2126, 2134};
  std::map<std::vector<COLORREF>, uint32_t> seen;
  for (uint32_t id : commands) {
    SIZE size{};
    std::vector<COLORREF> pixels = programPicture(id, &size);
    ASSERT_FALSE(pixels.empty()) << id;
    EXPECT_EQ(size.cx, 16) << id;
    EXPECT_EQ(size.cy, 16) << id;
    auto [at, added] = seen.emplace(pixels, id);
    EXPECT_TRUE(added) << id << " shows the picture of " << at->second;
  }
}

// Every picture the rows and marks ask for is among the program's images: the router files by
// kind, the stored files by type, the tool kinds and the shared status marks.
TEST(ProgramPicturesTest, EveryImageTheRowsAskForExists) {
  platform::headless::install();
  std::vector<uint32_t> asked;
  for (uint32_t kind = 0; kind <= 8; ++kind) {
    ref_ptr<QenFileRow> file = new QenFileRow;
    file->type = kind;
    asked.push_back(file->imageId());
  }
  for (uint32_t type = 0; type <= 14; ++type)
    asked.push_back(fileTypeImageId(type));
  for (uint32_t kind = 0; kind <= 11; ++kind)
    asked.push_back(toolKindImage(kind));
  for (uint32_t status = 2009; status <= 2013; ++status)
    asked.push_back(status);
  for (uint32_t id : asked) {
    if (id == 0)
      continue;
    SIZE size{};
    EXPECT_FALSE(programPicture(id, &size).empty()) << "image " << id;
    EXPECT_TRUE(programImage(id)) << "image " << id;
  }
}

}  // namespace
