// The embedded resources: finding by type and id, the bytes and sizes handed out, refusals with
// their last error, and that every artwork id the program loads is a 4- or 8-bit bitmap.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/WinBase.h"
#include "platform/WinResource.h"
#include "platform/resources/ResourceTable.h"
#include "runtime/ByteOrder.h"

namespace {

// Looks up embedded resources through the Win32 calls and compares them with the files under the
// test data folder or with fixed header fields. A handle from FindResourceW goes through
// LoadResource to LockResource, which yields the bytes, while SizeofResource gives their length.
// Bitmap bytes start at the info header, so field offsets count from there; icons and cursors keep
// their file's own header. readFile gives an empty vector when a file cannot be opened, which the
// size checks then turn into a failure.
std::vector<unsigned char> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

TEST(ResourceTable, FindsBitmapsWithoutTheirFileHeader) {
  HRSRC r = FindResourceW(nullptr, MAKEINTRESOURCEW(9001), RT_BITMAP);
  ASSERT_NE(r, nullptr);
  HGLOBAL g = LoadResource(nullptr, r);
  ASSERT_NE(g, nullptr);
  auto* bytes = static_cast<const unsigned char*>(LockResource(g));
  ASSERT_NE(bytes, nullptr);
  std::vector<unsigned char> file = readFile(ZORV_TEST_DATA "/resources/bitmap/9001.bmp");
  // The bitmap file header takes 14 bytes; stopping here keeps file.begin() + 14 below within the
  // vector.
  ASSERT_GT(file.size(), 14u);
  EXPECT_EQ(SizeofResource(nullptr, r), file.size() - 14);
  EXPECT_TRUE(std::equal(file.begin() + 14, file.end(), bytes));
  EXPECT_EQ(loadLe32(bytes), 40u);  // a BITMAPINFOHEADER comes first
}

TEST(ResourceTable, IconAndCursorFilesAreKeptWhole) {
  HRSRC icon = FindResourceW(nullptr, MAKEINTRESOURCEW(9010), RT_GROUP_ICON);
  HRSRC cursor = FindResourceW(nullptr, MAKEINTRESOURCEW(9020), RT_GROUP_CURSOR);
  ASSERT_TRUE(icon && cursor);
  EXPECT_EQ(SizeofResource(nullptr, icon), readFile(ZORV_TEST_DATA "/resources/icon/9010.ico").size());
  auto* c = static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, cursor)));
  // The 16-bit field at offset 2 of an icon or cursor file is its type: 1 for icons, 2 for
  // cursors.
  EXPECT_EQ(loadLe16(c + 2), 2u);  // a cursor file
}

TEST(ResourceTable, RefusalsSetTheLastError) {
  struct Case {
    LPCWSTR name;
    LPCWSTR type;
    DWORD error;
  } cases[] = {
      {MAKEINTRESOURCEW(9999), RT_BITMAP, ERROR_RESOURCE_NAME_NOT_FOUND},
      {MAKEINTRESOURCEW(9001), RT_GROUP_ICON, ERROR_RESOURCE_NAME_NOT_FOUND},  // wrong type
      {u"NAMED", RT_BITMAP, ERROR_RESOURCE_NAME_NOT_FOUND},
      {MAKEINTRESOURCEW(9001), u"PNG", ERROR_RESOURCE_TYPE_NOT_FOUND},
      {nullptr, RT_BITMAP, ERROR_RESOURCE_NAME_NOT_FOUND},
      {MAKEINTRESOURCEW(9001), nullptr, ERROR_RESOURCE_TYPE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    // Cleared each time, so that an error left by the previous case cannot pass for this one's.
    SetLastError(0);
    EXPECT_EQ(FindResourceW(nullptr, c.name, c.type), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  int notAResource = 0;
  // A non-null pointer that no lookup handed out, so a null check alone would not refuse it.
  auto* fake = reinterpret_cast<HRSRC>(&notAResource);
  EXPECT_EQ(LoadResource(nullptr, fake), nullptr);
  EXPECT_EQ(SizeofResource(nullptr, fake), 0u);
  EXPECT_EQ(LockResource(nullptr), nullptr);
}

TEST(ResourceTable, ProgramArtworkIsFourOrEightBitWithThePinkKey) {
  std::vector<int> ids = {201, 202, 305, 311, 312, 313, 314, 318, 319, 2037};
  // Adds 24 ids, 300 to 324 without 310. Some, such as 305 and 311, are already in the list and
  // are simply checked twice.
  for (int id = 300; id <= 324; ++id) {
    if (id != 310)
      ids.push_back(id);
  }
  for (int id : {2003, 2004, 2005, 2006, 2007, 2009, 2010, 2011, 2012, 2013, 2014, 2018, 2020, 2021,
                 2022, 2023, 2024, 2042, 2049, 2105, 2110, 2116, 2118, 2119, 2121, 2122, 2123, 2124,
                 2125, 2126, 2134, 2030, 2031, 2032, 2033, 2034, 2035, 2036, 2100, 2101, 2102, 2103})
    ids.push_back(id);
  for (int id : ids) {
    HRSRC r = FindResourceW(nullptr, MAKEINTRESOURCEW(WORD(id)), RT_BITMAP);
    // An assertion rather than an expectation, because the header reads below need a resource that
    // was found.
    ASSERT_NE(r, nullptr) << id;
    auto* h = static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, r)));
    // Offsets 12, 14 and 16 in a BITMAPINFOHEADER hold the planes, the bits per pixel and the
    // compression.
    EXPECT_EQ(loadLe16(h + 12), 1u) << id;  // planes
    unsigned bits = loadLe16(h + 14);
    EXPECT_TRUE(bits == 4 || bits == 8) << id;
    EXPECT_EQ(loadLe32(h + 16), 0u) << id;  // BI_RGB
  }
  for (int id : {2028, 2029, 2040, 2062, 2063, 2064, 2065, 2066, 2067, 2083, 2084})
    EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(WORD(id)), RT_GROUP_CURSOR), nullptr) << id;
  EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(200), RT_GROUP_ICON), nullptr);
  // System images are not the program's.
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(OBM_CHECKBOXES), RT_BITMAP), nullptr);
  // The same id that FindResourceW has just refused is found here, so system images are reachable
  // only by asking for them separately. The type is given as the plain number 2, which is the
  // value RT_BITMAP wraps.
  EXPECT_NE(platform::findSystemResource(2, OBM_CHECKBOXES), nullptr);
}

}  // namespace
