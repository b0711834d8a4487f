// File lists (DROPFILES blocks) read with DragQueryFileW, well-formed and damaged, the drop-target
// registry (one per window, released with the window) and the release of storage media.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Win32.h"
#include "platform/headless/Headless.h"

namespace {

// A DROPFILES block built byte by byte, so the reader is checked against the layout rather
// than against a struct of its own.
std::string header(std::uint32_t pFiles, std::uint32_t wide) {
  std::string b(20, '\0');
  for (int i = 0; i < 4; ++i) {
    b[i] = char(pFiles >> (8 * i));
    b[16 + i] = char(wide >> (8 * i));
  }
  return b;
}

std::string wideNames(const std::vector<std::u16string>& names, bool end = true) {
  std::string b;
  for (const auto& n : names) {
    for (char16_t c : n) {
      b += char(c & 0xFF);
      b += char(c >> 8);
    }
    b += std::string(2, '\0');
  }
  if (end)
    b += std::string(2, '\0');
  return b;
}

HGLOBAL blockOf(const std::string& bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.size());
  if (!bytes.empty())
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

std::vector<std::u16string> namesOf(HDROP drop) {
  std::vector<std::u16string> out;
  UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::u16string name(length + 1, u'\0');
    EXPECT_EQ(DragQueryFileW(drop, i, name.data(), length + 1), length);
    name.resize(length);
    out.push_back(name);
  }
  return out;
}

class DropFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::headless::install(); }
};

TEST_F(DropFilesTest, WellFormedListsGiveTheirNamesInOrder) {
  std::vector<std::u16string> names = {u"/tmp/a.txt", u"/tmp/Grüße ✓", u"/tmp/dir"};
  HGLOBAL wide = blockOf(header(20, 1) + wideNames(names));
  EXPECT_EQ(namesOf(wide), names);
  // Asked out of order, the names are the same.
  WCHAR buffer[64];
  EXPECT_EQ(DragQueryFileW(wide, 2, buffer, 64), 8u);
  EXPECT_EQ(std::u16string(buffer), u"/tmp/dir");
  EXPECT_EQ(DragQueryFileW(wide, 0, buffer, 64), 10u);
  EXPECT_EQ(std::u16string(buffer), u"/tmp/a.txt");
  EXPECT_EQ(DragQueryFileW(wide, 3, buffer, 64), 0u);
  // A short buffer takes what fits and a terminator.
  EXPECT_EQ(DragQueryFileW(wide, 0, buffer, 5), 4u);
  EXPECT_EQ(std::u16string(buffer), u"/tmp");
  GlobalFree(wide);

  // 8-bit names are UTF-8; a list may start after a gap behind the header.
  std::string narrow =
      header(24, 0) + std::string(4, 'x') + std::string("/x/Grüße") + '\0' + "/y" + '\0' + '\0';
  HGLOBAL n = blockOf(narrow);
  EXPECT_EQ(namesOf(n), (std::vector<std::u16string>{u"/x/Grüße", u"/y"}));
  GlobalFree(n);

  // An empty list: only the final 0 unit.
  HGLOBAL empty = blockOf(header(20, 1) + wideNames({}));
  EXPECT_EQ(DragQueryFileW(empty, 0xFFFFFFFF, nullptr, 0), 0u);
  GlobalFree(empty);
}

TEST_F(DropFilesTest, DamagedBlocksGiveNoFilesBeyondTheirEnd) {
  std::string two = wideNames({u"/a", u"/bb"}, false);
  struct Case {
    const char* what;
    std::string bytes;
    UINT count;
  };
  const Case cases[] = {
      {"no bytes", "", 0},
      {"shorter than the header", std::string(19, '\0'), 0},
      {"header alone", header(20, 1), 0},
      {"offset past the block", header(4000, 1) + two, 0},
      {"offset far past the block", header(0xFFFFFFF0, 1) + two, 0},
      {"offset inside the header", header(8, 1) + two, 0},
      {"no final 0 unit", header(20, 1) + two, 2},
      {"last name cut", header(20, 1) + two + "/", 2},
      {"odd byte at the end", header(20, 1) + wideNames({u"/a"}, false) + "x", 1},
      {"8-bit name without terminator", header(20, 0) + "/abc", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, c.bytes.size());
    if (!c.bytes.empty())
      std::memcpy(GlobalLock(h), c.bytes.data(), c.bytes.size());
    GlobalUnlock(h);
    EXPECT_EQ(DragQueryFileW(h, 0xFFFFFFFF, nullptr, 0), c.count);
    std::vector<std::u16string> names = namesOf(h);
    EXPECT_EQ(names.size(), c.count);
    WCHAR buffer[8] = {u'?'};
    EXPECT_EQ(DragQueryFileW(h, c.count, buffer, 8), 0u);
    GlobalFree(h);
  }
  // Handles that are no block at all.
  EXPECT_EQ(DragQueryFileW(nullptr, 0xFFFFFFFF, nullptr, 0), 0u);
  HGLOBAL gone = blockOf(header(20, 1) + wideNames({u"/a"}));
  GlobalFree(gone);
  EXPECT_EQ(DragQueryFileW(gone, 0xFFFFFFFF, nullptr, 0), 0u);
}

TEST_F(DropFilesTest, ALongListIsReadInOrderWithoutRescanning) {
  // Many names read in order: each read continues where the previous one stopped (a quadratic
  // reader would still pass, but this keeps the order and the count right across the resume).
  std::vector<std::u16string> names;
  for (int i = 0; i < 20000; ++i)
    names.push_back(u"/data/file-" + std::u16string(1, char16_t(u'a' + i % 26)) + u".bin");
  HGLOBAL h = blockOf(header(20, 1) + wideNames(names));
  EXPECT_EQ(namesOf(h), names);
  // Going back to the start after the end still works.
  WCHAR buffer[32];
  EXPECT_EQ(DragQueryFileW(h, 1, buffer, 32), names[1].size());
  EXPECT_EQ(std::u16string(buffer), names[1]);
  GlobalFree(h);
}

// A target that counts its references and records nothing else.
class CountedTarget final : public IDropTarget {
 public:
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ULONG(++count); }
  ULONG Release() override { return ULONG(--count); }
  HRESULT DragEnter(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
  HRESULT DragOver(DWORD, POINTL, DWORD*) override { return S_OK; }
  HRESULT DragLeave() override { return S_OK; }
  HRESULT Drop(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
  int count = 1;
};

TEST_F(DropFilesTest, AWindowHoldsOneTargetUntilRevokedOrDestroyed) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"droptargets";
  RegisterClassW(&wc);
  HWND a = CreateWindowExW(0, u"droptargets", u"a", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr,
                           nullptr, nullptr);
  HWND child = CreateWindowExW(0, u"droptargets", u"c", WS_CHILD, 0, 0, 10, 10, a, nullptr, nullptr, nullptr);
  CountedTarget first, second;
  EXPECT_EQ(RegisterDragDrop(a, &first), S_OK);
  EXPECT_EQ(first.count, 2);
  EXPECT_EQ(RegisterDragDrop(a, &second), DRAGDROP_E_ALREADYREGISTERED);
  EXPECT_EQ(second.count, 1);
  EXPECT_EQ(RegisterDragDrop(nullptr, &second), DRAGDROP_E_INVALIDHWND);
  EXPECT_EQ(RegisterDragDrop(a, nullptr), E_INVALIDARG);
  EXPECT_EQ(RevokeDragDrop(a), S_OK);
  EXPECT_EQ(first.count, 1);
  EXPECT_EQ(RevokeDragDrop(a), DRAGDROP_E_NOTREGISTERED);
  EXPECT_EQ(RegisterDragDrop(a, &first), S_OK);
  EXPECT_EQ(RegisterDragDrop(child, &second), S_OK);
  // Destroying the parent releases both: its own target and its child's.
  DestroyWindow(a);
  EXPECT_EQ(first.count, 1);
  EXPECT_EQ(second.count, 1);
  EXPECT_EQ(RevokeDragDrop(a), DRAGDROP_E_INVALIDHWND);
  EXPECT_EQ(RegisterDragDrop(a, &first), DRAGDROP_E_INVALIDHWND);
}

class CountedOwner final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ULONG(++count); }
  ULONG Release() override { return ULONG(--count); }
  int count = 1;
};

TEST_F(DropFilesTest, ReleasingAMediumFreesItsBlockOrReleasesItsOwner) {
  STGMEDIUM own{};
  own.tymed = TYMED_HGLOBAL;
  own.hGlobal = GlobalAlloc(GMEM_MOVEABLE, 4);
  HGLOBAL block = own.hGlobal;
  ReleaseStgMedium(&own);
  EXPECT_EQ(GlobalSize(block), 0u);  // freed
  EXPECT_EQ(own.tymed, TYMED_NULL);

  CountedOwner owner;
  STGMEDIUM shared{};
  shared.tymed = TYMED_HGLOBAL;
  shared.hGlobal = GlobalAlloc(GMEM_MOVEABLE, 4);
  shared.pUnkForRelease = &owner;
  owner.AddRef();
  HGLOBAL ownersBlock = shared.hGlobal;
  ReleaseStgMedium(&shared);
  EXPECT_EQ(owner.count, 1);
  EXPECT_EQ(GlobalSize(ownersBlock), 4u);  // the owner's, not freed here
  GlobalFree(ownersBlock);
  ReleaseStgMedium(nullptr);
}

}  // namespace
