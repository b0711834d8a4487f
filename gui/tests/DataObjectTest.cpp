// The toolkit's OLE objects without a drag: interface queries of every object, the data object's
// formats and media (finding, copying, replacing, releasing), the format enumerator, the window
// marks of a drag, the drop target's calls into its handler (points, effects, marks, the 100 ms
// nudge of the capturing window) and dropped file lists.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "GuiBench.h"
#include "base/BaseContext.h"
#include "base/RefCountedAs.h"
#include "gui/transfer/DataObject.h"
#include "gui/transfer/DataTransfer.h"
#include "gui/transfer/DropSource.h"
#include "gui/transfer/DropTarget.h"
#include "gui/transfer/FormatEnumerator.h"
#include "gui/transfer/PlatformClipboard.h"
#include "platform/Loop.h"
#include "platform/Win32.h"
#include "runtime/Ostream.h"
#include "runtime/tests/StdoutCapture.h"

namespace {

// The index of -1 and the null target device match what setDataBytes stores, so a request built
// here finds such an entry. Passing another tymed changes only the medium asked for.
FORMATETC formatOf(CLIPFORMAT format, DWORD tymed = TYMED_HGLOBAL) {
  return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, tymed};
}

// A source that records what it is told.
class RecordingSource final : public RefCountedAs<IDragSource> {
 public:
  // An empty offer succeeds without storing anything, so success alone does not mean the data
  // object has a format. The extra byte in the size stores the terminating zero along with the
  // text.
  bool prepareData(IBase* window, IDataObject* data) override {
    return offer.empty() || setDataBytes(data, CF_TEXT, offer.c_str(), unsigned(offer.size() + 1));
  }
  bool confirmTransfer(IDataObject*) override {
    ++confirms;
    return confirm;
  }
  void dataReleased() override { ++released; }
  std::string offer;
  bool confirm = true;
  int confirms = 0;
  int released = 0;
};

// Lives on the test's stack, so Release only counts down and deletes nothing. The count starts at
// 1 for the test's own reference; anything above that is held by someone else.
class CountedStream final : public IStream {
 public:
  HRESULT QueryInterface(REFIID, void** out) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ULONG(++count); }
  ULONG Release() override { return ULONG(--count); }
  int count = 1;
};

// Gives the whole block, terminating zeros included, because the length comes from GlobalSize and
// not from a string scan. Text stored with its zero must therefore be compared at its full length:
// "one" stored as 4 bytes comes back as 4 characters.
std::string textOf(IDataObject* data, CLIPFORMAT format) {
  FORMATETC f = formatOf(format);
  STGMEDIUM m{};
  if (data->GetData(&f, &m) != S_OK)
    return "(none)";
  std::string out(static_cast<const char*>(GlobalLock(m.hGlobal)), GlobalSize(m.hGlobal));
  GlobalUnlock(m.hGlobal);
  // The medium GetData filled belongs to the caller. It is released only now because the string
  // above had to copy the bytes out first.
  ReleaseStgMedium(&m);
  return out;
}

class DataObjectTest : public guitest::GuiTest {
 protected:
  // The context is made once the base fixture is up, and TearDown drops it before the base fixture
  // goes.
  void SetUp() override {
    guitest::GuiTest::SetUp();
    context_.emplace();
  }
  void TearDown() override {
    context_.reset();
    // The file and debug lines written meanwhile go out now, not into a later test's capture.
    cout.flush();
    guitest::GuiTest::TearDown();
  }
  std::optional<BaseContext> context_;
};

// Builds one object of each kind and asks each for five interface ids. Only IUnknown and the
// object's own id may succeed, so a table row names just that one id.
TEST_F(DataObjectTest, EveryObjectAnswersItsOwnInterfaceAndIUnknownOnly) {
  ref_ptr<RecordingSource> source = new RecordingSource;
  auto* data = new DataObject(source.get());
  IEnumFORMATETC* formats = nullptr;
  ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
  auto* dropSource = new DropSource(source.get(), data);
  guitest::TestWidget* owner = widget("owner");
  ASSERT_TRUE(owner->createCanvas(nullptr, WS_POPUP));
  auto* target = new DropTarget(owner, owner->window.get(), nullptr);
  struct Case {
    const char* what;
    IUnknown* object;
    const IID* own;
  };
  const Case cases[] = {
      {"data object", data, &IID_IDataObject},
      {"enumerator", formats, &IID_IEnumFORMATETC},
      {"drop source", dropSource, &IID_IDropSource},
      {"drop target", target, &IID_IDropTarget},
  };
  const IID* all[] = {&IID_IUnknown, &IID_IDataObject, &IID_IEnumFORMATETC, &IID_IDropSource,
                      &IID_IDropTarget};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // AddRef returns the new count, so one less is the count before the call. Later queries are
    // measured against it, which lets the loop serve objects with different numbers of holders.
    ULONG held = c.object->AddRef() - 1;
    c.object->Release();
    for (const IID* asked : all) {
      // Starts as a non-null value so that a refused query is seen to clear the pointer, not
      // merely to leave it alone.
      void* out = reinterpret_cast<void*>(1);
      bool answered = asked == &IID_IUnknown || asked == c.own;
      EXPECT_EQ(c.object->QueryInterface(*asked, &out), answered ? S_OK : E_NOINTERFACE);
      // Both accepted ids must give the very address held in the table, so IUnknown and the
      // object's own interface share one pointer.
      EXPECT_EQ(out, answered ? static_cast<void*>(c.object) : nullptr);
      if (answered) {
        EXPECT_EQ(c.object->Release(), held);  // the query added one
      }
      EXPECT_EQ(c.object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    }
  }
  // The drop source was given the data object, so it goes before the data's count is read below;
  // whatever it may hold is then out of that sum.
  EXPECT_EQ(target->Release(), 0u);
  EXPECT_EQ(dropSource->Release(), 0u);
  EXPECT_EQ(data->AddRef(), 3u);  // the maker's, the enumerator's and this one
  data->Release();
  // The enumerator holds a reference to the data object, so it has to go first for the data's own
  // Release to reach 0.
  EXPECT_EQ(formats->Release(), 0u);
  EXPECT_EQ(data->Release(), 0u);
  EXPECT_EQ(source->released, 0);  // it never held data
}

TEST_F(DataObjectTest, FormatsAreFoundByFormatAspectAndIndexAndHandOutCopies) {
  ref_ptr<RecordingSource> source = new RecordingSource;
  auto* data = new DataObject(source.get());
  ASSERT_TRUE(setDataBytes(data, CF_TEXT, "one", 4));
  EXPECT_EQ(textOf(data, CF_TEXT), std::string("one\0", 4));

  struct Case {
    const char* what;
    FORMATETC asked;
    HRESULT answer;
  };
  // The asked tymed is a mask: HGLOBAL with ISTREAM still matches an entry stored as HGLOBAL
  // because one bit is shared. Format, aspect and index must match exactly. A matching entry with
  // no shared medium answers DV_E_TYMED, while no matching entry at all answers E_NOTIMPL.
  const Case cases[] = {
      {"same", formatOf(CF_TEXT), S_OK},
      {"among other media", formatOf(CF_TEXT, TYMED_HGLOBAL | TYMED_ISTREAM), S_OK},
      {"other medium only", formatOf(CF_TEXT, TYMED_ISTREAM), DV_E_TYMED},
      {"other format", formatOf(CF_HDROP), E_NOTIMPL},
      {"other aspect", FORMATETC{CF_TEXT, nullptr, 4, -1, TYMED_HGLOBAL}, E_NOTIMPL},
      {"other index", FORMATETC{CF_TEXT, nullptr, DVASPECT_CONTENT, 0, TYMED_HGLOBAL}, E_NOTIMPL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FORMATETC asked = c.asked;
    EXPECT_EQ(data->QueryGetData(&asked), c.answer);
    STGMEDIUM m{};
    EXPECT_EQ(data->GetData(&asked, &m), c.answer);
    if (c.answer == S_OK)
      ReleaseStgMedium(&m);
    // Only the clipboard format is passed here, so the rows with a wrong aspect, index or medium
    // still expect true for CF_TEXT.
    EXPECT_EQ(hasDataFormat(data, c.asked.cfFormat), c.asked.cfFormat == CF_TEXT);
  }
  // Each GetData gives a block of its own: writing into it changes nothing held.
  FORMATETC f = formatOf(CF_TEXT);
  // Both media stay alive together. If the first were released before the second was fetched, its
  // handle could be reused and the comparison of handles would prove nothing.
  STGMEDIUM a{}, b{};
  ASSERT_EQ(data->GetData(&f, &a), S_OK);
  ASSERT_EQ(data->GetData(&f, &b), S_OK);
  EXPECT_NE(a.hGlobal, b.hGlobal);
  static_cast<char*>(GlobalLock(a.hGlobal))[0] = 'X';
  GlobalUnlock(a.hGlobal);
  EXPECT_EQ(textOf(data, CF_TEXT), std::string("one\0", 4));
  ReleaseStgMedium(&a);
  ReleaseStgMedium(&b);

  // Setting the format again replaces its medium; without release a copy is kept.
  HGLOBAL mine = GlobalAlloc(GMEM_MOVEABLE, 3);
  // Three bytes without a terminating zero, so the later read gives exactly "two" and the block
  // size is 3, against 4 for the text it replaces.
  std::memcpy(GlobalLock(mine), "two", 3);
  GlobalUnlock(mine);
  STGMEDIUM given{};
  given.tymed = TYMED_HGLOBAL;
  given.hGlobal = mine;
  // FALSE for the release argument leaves the medium with the caller, so the object has to make
  // its own copy.
  ASSERT_EQ(data->SetData(&f, &given, FALSE), S_OK);
  EXPECT_EQ(GlobalSize(mine), 3u);  // still the caller's
  // Freed before the object is read again: the text can only come back if the object kept a block
  // of its own.
  GlobalFree(mine);
  EXPECT_EQ(textOf(data, CF_TEXT), "two");
  // Still one entry, so the second SetData replaced the first and did not append beside it.
  EXPECT_EQ(data->formatCount(), 1u);

  // Streams are shared with a reference; a bare handle of another kind cannot be copied.
  CountedStream stream;
  STGMEDIUM s{};
  s.tymed = TYMED_ISTREAM;
  s.pstm = &stream;
  FORMATETC fs = formatOf(CLIPFORMAT(0xC123), TYMED_ISTREAM);
  ASSERT_EQ(data->SetData(&fs, &s, FALSE), S_OK);
  EXPECT_EQ(stream.count, 2);
  STGMEDIUM out{};
  ASSERT_EQ(data->GetData(&fs, &out), S_OK);
  EXPECT_EQ(stream.count, 3);
  // Releasing a stream medium drops one reference. The count goes 1, 2 after SetData, 3 after
  // GetData, back to 2 here, and to 1 when the data object goes at the end.
  ReleaseStgMedium(&out);
  STGMEDIUM gdi{};
  gdi.tymed = TYMED_GDI;
  gdi.hBitmap = reinterpret_cast<HANDLE>(0x1234);
  FORMATETC fg = formatOf(CLIPFORMAT(0xC124), TYMED_GDI);
  EXPECT_EQ(data->SetData(&fg, &gdi, FALSE), E_NOTIMPL);
  EXPECT_EQ(data->SetData(nullptr, &gdi, FALSE), E_INVALIDARG);

  STGMEDIUM unused{};
  EXPECT_EQ(data->GetDataHere(&f, &unused), E_NOTIMPL);
  // Starts non-null so that the refused direction is seen to clear it. Only DATADIR_GET can be
  // enumerated.
  IEnumFORMATETC* none = reinterpret_cast<IEnumFORMATETC*>(1);
  EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &none), E_NOTIMPL);
  EXPECT_EQ(none, nullptr);

  // Going, the object releases its media and tells its source.
  EXPECT_EQ(data->Release(), 0u);
  EXPECT_EQ(stream.count, 1);
  EXPECT_EQ(source->released, 1);
}

// Three formats go in, and the position of the enumerator is followed through Next, Skip, Reset
// and Clone. The data object gets no source here, so its end has nobody to tell.
TEST_F(DataObjectTest, TheEnumeratorWalksTheFormatsInOrder) {
  auto* data = new DataObject(nullptr);
  for (CLIPFORMAT f : {CLIPFORMAT(CF_TEXT), CLIPFORMAT(CF_HDROP), CLIPFORMAT(0xC001)})
    ASSERT_TRUE(setDataBytes(data, f, "x", 1));
  IEnumFORMATETC* e = nullptr;
  ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &e), S_OK);
  FORMATETC got[4] = {};
  ULONG fetched = 99;
  struct Step {
    const char* what;
    ULONG count;
    bool withFetched;
    HRESULT answer;
    ULONG fetched;
    CLIPFORMAT first;
  };
  // The steps share one enumerator, so their order matters. The first moves it from 0 to 1. The
  // second is refused and moves nothing, since asking for more than one needs a fetched pointer.
  // The third takes the two that remain and answers S_FALSE because 4 were asked for. The fourth
  // finds the end.
  const Step steps[] = {
      {"one without fetched", 1, false, S_OK, 99, CF_TEXT},
      {"two without fetched", 2, false, S_FALSE, 99, 0},
      {"more than remain", 4, true, S_FALSE, 2, CF_HDROP},
      {"at the end", 1, true, S_FALSE, 0, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Cleared before each step, and fetched is set to 99, so a first format of 0 or a fetched of
    // 99 shows that the call wrote nothing there.
    std::memset(got, 0, sizeof got);
    fetched = 99;
    EXPECT_EQ(e->Next(s.count, got, s.withFetched ? &fetched : nullptr), s.answer);
    EXPECT_EQ(fetched, s.fetched);
    EXPECT_EQ(got[0].cfFormat, s.first);
  }
  EXPECT_EQ(e->Reset(), S_OK);
  EXPECT_EQ(e->Skip(4), S_FALSE);  // fewer remain: no move
  // This succeeds only because the failed Skip(4) left the position at 0. It is now at 1, which is
  // where the clone starts.
  EXPECT_EQ(e->Skip(1), S_OK);
  IEnumFORMATETC* clone = nullptr;
  ASSERT_EQ(e->Clone(&clone), S_OK);
  // Moves the original from 1 to 3, the end, so the next Skip fails while the clone still has
  // CF_HDROP ahead of it.
  EXPECT_EQ(e->Skip(2), S_OK);
  EXPECT_EQ(e->Skip(1), S_FALSE);
  ASSERT_EQ(clone->Next(1, got, nullptr), S_OK);
  EXPECT_EQ(got[0].cfFormat, CF_HDROP);  // the clone kept its own position
  EXPECT_EQ(got[0].lindex, -1);
  EXPECT_EQ(got[0].dwAspect, DVASPECT_CONTENT);
  EXPECT_EQ(got[0].tymed, TYMED_HGLOBAL);
  // The original stands at its end here, yet a null array is answered with E_POINTER and not
  // S_FALSE.
  EXPECT_EQ(e->Next(1, nullptr, nullptr), E_POINTER);
  clone->Release();
  e->Release();
  EXPECT_EQ(data->Release(), 0u);
}

// A handler that records its calls and answers what the test sets.
class RecordingHandler final : public RefCountedAs<IDropHandler> {
 public:
  DWORD query(IBase* owner, IDataObject* data, Point* p) override {
    calls.push_back("query " + std::to_string(p->x) + "," + std::to_string(p->y));
    return answer;
  }
  // Asks for the source mark during the call and writes it into the record, so the test sees what
  // a handler would see at the moment of the drop.
  bool drop(IBase* owner, IDataObject* data, Point* p) override {
    calls.push_back("drop " + std::to_string(p->x) + "," + std::to_string(p->y) + " onSource " +
                    std::to_string(isDropOnSourceWindow(data)));
    return accept;
  }
  void leave(IBase* owner, IDataObject* data) override { calls.push_back("leave"); }
  DWORD answer = DROPEFFECT_COPY;
  bool accept = true;
  std::vector<std::string> calls;
};

// Reads a mark as four bytes, lowest first: 34 12 00 00 in hex gives 0x1234. All bits set means
// the format is absent, which keeps a missing mark apart from one that was reset to 0.
uint32_t markOf(IDataObject* data, CLIPFORMAT format) {
  unsigned char b[4];
  if (!getDataBytes(data, format, b, 4))
    return 0xFFFFFFFF;
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

TEST_F(DataObjectTest, TheDropTargetHandsEventsToItsHandlerAndMarksTheWindow) {
  guitest::TestWidget* owner = widget("owner");
  ASSERT_TRUE(owner->createCanvas(nullptr, WS_POPUP | WS_VISIBLE));
  SetWindowPos(owner->hwnd(), nullptr, 100, 50, 200, 100, SWP_NOZORDER);
  ref_ptr<RecordingHandler> handler = new RecordingHandler;
  auto* target = new DropTarget(owner, owner->window.get(), handler.get());
  auto* data = new DataObject(nullptr);
  setDataSourceWindow(data, owner);  // a drag from this very window
  struct Case {
    DWORD answer;
    DWORD effect;
  };
  // Copy and move are drops; link, both, and anything else are none.
  const Case answers[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {4, 0}, {7, 0}, {0x80000001u, 0}};
  // Each round is a full enter, over and leave on the same target and data, so a mark or an answer
  // left over from one round would show in the next.
  for (const Case& c : answers) {
    handler->answer = c.answer;
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(target->DragEnter(data, MK_LBUTTON, POINTL{110, 60}, &effect), S_OK);
    EXPECT_EQ(effect, c.effect) << c.answer;
    // The effect is passed in and out. DragEnter has overwritten it, so the offered effects are
    // set again before every further call.
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(target->DragOver(MK_LBUTTON, POINTL{111, 62}, &effect), S_OK);
    EXPECT_EQ(effect, c.effect) << c.answer;
    EXPECT_TRUE(isDropOnSourceWindow(data));
    ASSERT_EQ(target->DragLeave(), S_OK);
    // Leaving resets the mark: a later drop elsewhere is no drop onto the source.
    EXPECT_EQ(markOf(data, dataTargetFormat()), 0u);
    EXPECT_FALSE(isDropOnSourceWindow(data));
  }
  POINT origin{0, 0};
  // Points reach the target in screen coordinates and the handler in client coordinates. Taking
  // the client origin from the window keeps the expected 5,6 and 7,8 right wherever the client
  // area begins.
  ClientToScreen(owner->hwnd(), &origin);
  handler->calls.clear();
  handler->answer = DROPEFFECT_COPY;
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  target->DragEnter(data, MK_LBUTTON, POINTL{origin.x + 5, origin.y + 6}, &effect);
  effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  // The drop goes straight to the handler's drop: the record below holds one query, from
  // DragEnter, and no leave.
  EXPECT_EQ(target->Drop(data, 0, POINTL{origin.x + 7, origin.y + 8}, &effect), S_OK);
  // The source hears the effect performed, not what it offered.
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  EXPECT_EQ(handler->calls, (std::vector<std::string>{"query 5,6", "drop 7,8 onSource 1"}));
  // A failed drop performed nothing.
  handler->accept = false;
  effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  target->DragEnter(data, MK_LBUTTON, POINTL{origin.x, origin.y}, &effect);
  effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  // The handler still answers copy to the query, so the effect of none comes from the refused drop
  // alone.
  EXPECT_EQ(target->Drop(data, 0, POINTL{origin.x, origin.y}, &effect), E_UNEXPECTED);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  // Data from another program carries no source mark and gets no target mark.
  auto* foreign = new DataObject(nullptr);
  setDataBytes(foreign, CF_TEXT, "x", 1);
  effect = DROPEFFECT_COPY;
  target->DragEnter(foreign, MK_LBUTTON, POINTL{origin.x, origin.y}, &effect);
  EXPECT_EQ(markOf(foreign, dataTargetFormat()), 0xFFFFFFFFu);
  target->DragLeave();
  EXPECT_EQ(markOf(foreign, dataTargetFormat()), 0xFFFFFFFFu);
  foreign->Release();
  data->Release();
  EXPECT_EQ(target->Release(), 0u);
}

TEST_F(DataObjectTest, ARestingDragNudgesTheCapturingWindowEvery100Ms) {
  guitest::TestWidget* owner = widget("owner");
  guitest::TestWidget* capture = widget("capture");
  ASSERT_TRUE(owner->createCanvas(nullptr, WS_POPUP | WS_VISIBLE));
  ASSERT_TRUE(capture->createCanvas(nullptr, WS_POPUP | WS_VISIBLE));
  SetWindowPos(capture->hwnd(), nullptr, 300, 200, 50, 50, SWP_NOZORDER);
  std::vector<std::string> moves;
  // Records each mouse move as "wParam:x,y" and returns nullopt, which does not claim the message
  // as handled.
  capture->react = [&](UINT msg, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
    if (msg == WM_MOUSEMOVE)
      moves.push_back(std::to_string(wParam) + ":" + std::to_string(Point::fromLParam(lParam).x) + "," +
                      std::to_string(Point::fromLParam(lParam).y));
    return std::nullopt;
  };
  ref_ptr<RecordingHandler> handler = new RecordingHandler;
  auto* target = new DropTarget(owner, owner->window.get(), handler.get());
  auto* data = new DataObject(nullptr);
  DWORD effect = DROPEFFECT_COPY;
  POINT origin{0, 0};
  ClientToScreen(capture->hwnd(), &origin);
  // The drag enters the owner's target, but the point is chosen inside the other window, at 10,20
  // of its client area.
  target->DragEnter(data, MK_LBUTTON, POINTL{origin.x + 10, origin.y + 20}, &effect);
  // Nobody holds the capture: the nudge finds nobody to move.
  clock_->advanceMs(150);
  platform::pumpUntilIdle();
  EXPECT_TRUE(moves.empty());
  SetCapture(capture->hwnd());
  // A new event is needed after the capture is set, because the earlier wait has already run out.
  // The 100 ms count from here: nothing at 99, the move at 100.
  target->DragOver(MK_LBUTTON, POINTL{origin.x + 10, origin.y + 20}, &effect);
  clock_->advanceMs(99);
  platform::pumpUntilIdle();
  EXPECT_TRUE(moves.empty());
  clock_->advanceMs(1);
  platform::pumpUntilIdle();
  // The point arrives in the capturing window's client coordinates, not the owner's. The key state
  // is 0 even though the drag reported the left button.
  EXPECT_EQ(moves, (std::vector<std::string>{"0:10,20"}));
  // One nudge per event: without a new DragOver nothing more comes.
  clock_->advanceMs(300);
  platform::pumpUntilIdle();
  EXPECT_EQ(moves.size(), 1u);
  // Leaving stops it.
  target->DragOver(MK_LBUTTON, POINTL{origin.x, origin.y}, &effect);
  // The DragOver just before started a new wait, so the 200 ms that follow would have brought a
  // second move had leaving not ended it.
  target->DragLeave();
  clock_->advanceMs(200);
  platform::pumpUntilIdle();
  EXPECT_EQ(moves.size(), 1u);
  ReleaseCapture();
  data->Release();
  target->Release();
}

TEST_F(DataObjectTest, DropFileListsGiveEachPathThenNothing) {
  auto* data = new DataObject(nullptr);
  // Data without CF_HDROP still gives a list object, just an empty one, so callers can use count
  // and next without a null check.
  ref_ptr<DropFileList> none = createDropFileList(data);
  EXPECT_EQ(none->count(), 0u);
  EXPECT_EQ(none->next(), "");
  string block;
  ASSERT_TRUE(buildDropFiles({"/home/u/a.txt", "/home/u/Grüße"}, block));
  // The size is passed explicitly because the block holds zero bytes between and after its paths;
  // a length taken from the string's first zero would cut it short.
  ASSERT_TRUE(setDataBytes(data, CF_HDROP, block.c_str(), block.size()));
  ref_ptr<DropFileList> files = createDropFileList(data);
  EXPECT_EQ(files->count(), 2u);
  EXPECT_EQ(files->next(), "/home/u/a.txt");
  EXPECT_EQ(files->next(), "/home/u/Grüße");
  // An empty string marks the end, so a reader can loop on next without asking for the count.
  EXPECT_EQ(files->next(), "");
  // Dropped files carry no source mark.
  EXPECT_FALSE(isDropOnSourceWindow(data));
  // A list whose offset points past its block gives no files.
  unsigned char bad[24] = {0xF0, 0xFF, 0, 0};
  // Setting CF_HDROP again replaces the good block, so the list created next reads this one.
  ASSERT_TRUE(setDataBytes(data, CF_HDROP, bad, sizeof bad));
  ref_ptr<DropFileList> broken = createDropFileList(data);
  EXPECT_EQ(broken->count(), 0u);
  EXPECT_EQ(broken->next(), "");
  data->Release();
}

TEST_F(DataObjectTest, TargetsNeedAWindowAndOneTargetPerWindow) {
  guitest::TestWidget* owner = widget("owner");
  ref_ptr<RecordingHandler> handler = new RecordingHandler;
  // The refusals are also reported on standard output. The capture covers just these two calls,
  // made while the widget has no window yet.
  stdout_capture::begin();
  EXPECT_FALSE(registerDropTarget(owner, handler.get()));
  EXPECT_FALSE(revokeDropTarget(owner));
  std::string said = stdout_capture::end();
  EXPECT_NE(said.find("TARGET IS NOT A WINDOW!"), std::string::npos) << said;
  ASSERT_TRUE(owner->createCanvas(nullptr, WS_POPUP));
  // Counts are compared with this starting value, not with fixed numbers, since the test's own
  // pointer already holds the handler.
  int before = handler->refCount();
  EXPECT_TRUE(registerDropTarget(owner, handler.get()));
  EXPECT_FALSE(registerDropTarget(owner, handler.get()));
  EXPECT_EQ(handler->refCount(), before + 1);  // held by the one registered target
  EXPECT_TRUE(revokeDropTarget(owner));
  EXPECT_EQ(handler->refCount(), before);
  // The first revoke removed the registration, so a second one finds nothing and answers false.
  EXPECT_FALSE(revokeDropTarget(owner));
  // Registered and destroyed: the window's end lets the target go.
  EXPECT_TRUE(registerDropTarget(owner, handler.get()));
  // No revoke is called here: the handler's count falling back to its starting value shows that
  // destroying the window released the target and, with it, the handler.
  owner->window->destroy();
  EXPECT_EQ(handler->refCount(), before);
}

}  // namespace
