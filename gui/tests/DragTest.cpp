// Drags between toolkit widgets on the headless display through startDrag: a drop back onto the
// source window is told apart from a drop elsewhere, handlers answering link or copy-or-move get
// the no-drop cursor and no drop, Escape cancels, a second drag inside a drag and a source that
// offers nothing start no loop, and dropped file lists are read whole.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "GuiBench.h"
#include "base/BaseContext.h"
#include "base/RefCountedAs.h"
#include "gui/transfer/DataTransfer.h"
#include "gui/transfer/PlatformClipboard.h"
#include "platform/Input.h"
#include "platform/Loop.h"
#include "platform/Win32.h"
#include "runtime/Ostream.h"

namespace {

class Offer final : public RefCountedAs<IDragSource> {
 public:
  bool prepareData(IBase*, IDataObject* data) override {
    ++prepared;
    if (files) {
      string block;
      return buildDropFiles({"/srv/a.cfg", "/srv/b.cfg"}, block) &&
             setDataBytes(data, CF_HDROP, block.c_str(), block.size());
    }
    return text.empty() || setDataBytes(data, CF_TEXT, text.c_str(), unsigned(text.size() + 1));
  }
  bool confirmTransfer(IDataObject*) override { return true; }
  void dataReleased() override { ++released; }
  std::string text = "row 1";
  bool files = false;
  int prepared = 0;
  int released = 0;
};

class Taker final : public RefCountedAs<IDropHandler> {
 public:
  DWORD query(IBase*, IDataObject*, Point*) override {
    if (whileDragging)
      whileDragging();
    return answer;
  }
  bool drop(IBase*, IDataObject* data, Point* p) override {
    std::string line = "drop onSource " + std::to_string(isDropOnSourceWindow(data));
    ref_ptr<DropFileList> files = createDropFileList(data);
    for (string f = files->next(); !f.empty(); f = files->next())
      line += std::string(" ") + f.c_str();
    drops.push_back(line);
    return true;
  }
  void leave(IBase*, IDataObject*) override { drops.push_back("leave"); }
  DWORD answer = DROPEFFECT_COPY;
  std::function<void()> whileDragging;
  std::vector<std::string> drops;
};

class DragTest : public guitest::GuiTest {
 protected:
  void SetUp() override {
    guitest::GuiTest::SetUp();
    context_.emplace();
    source_ = widget("source");
    target_ = widget("target");
    ASSERT_TRUE(source_->createCanvas(nullptr, WS_POPUP | WS_VISIBLE));
    ASSERT_TRUE(target_->createCanvas(nullptr, WS_POPUP | WS_VISIBLE));
    SetWindowPos(source_->hwnd(), nullptr, 0, 0, 100, 100, SWP_NOZORDER);
    SetWindowPos(target_->hwnd(), nullptr, 200, 0, 100, 100, SWP_NOZORDER);
    offer_ = new Offer;
    taker_ = new Taker;
    // Both windows take drops; the source starts its drag from the press.
    ASSERT_TRUE(registerDropTarget(source_, taker_.get()));
    ASSERT_TRUE(registerDropTarget(target_, taker_.get()));
    source_->react = [this](UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (msg != WM_LBUTTONDOWN)
        return std::nullopt;
      Point hot{5, 5};
      started_ = startDrag(source_, offer_.get(), &hot);
      return 0;
    };
  }
  void TearDown() override {
    guitest::GuiTest::TearDown();
    context_.reset();
    // The file and debug lines written meanwhile go out now, not into a later test's capture.
    cout.flush();
  }
  // Press in the source, move along, then what ends the drag (a release by default).
  void drag(
      std::vector<POINT> moves, std::function<void()> end = [] { platform::inputButton(0, false); }) {
    platform::inputPointerMove(POINT{10, 10});
    platform::inputButton(0, true);
    for (POINT p : moves)
      platform::inputPointerMove(p);
    end();
    platform::pumpUntilIdle();
  }
  std::optional<BaseContext> context_;
  guitest::TestWidget* source_ = nullptr;
  guitest::TestWidget* target_ = nullptr;
  ref_ptr<Offer> offer_;
  ref_ptr<Taker> taker_;
  std::optional<bool> started_;
};

TEST_F(DragTest, ADropIsToldWhetherItWentBackOntoItsSource) {
  drag({{20, 20}, {250, 50}});
  EXPECT_EQ(started_, true);
  drag({{20, 20}, {250, 50}, {40, 40}});
  EXPECT_EQ(started_, true);
  // Entering the source marks it again after leaving the target reset the mark.
  EXPECT_EQ(taker_->drops,
            (std::vector<std::string>{"leave", "drop onSource 0", "leave", "leave", "drop onSource 1"}));
  EXPECT_EQ(offer_->released, 2);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(DragTest, LinkOrCopyAndMoveTogetherShowNoDropAndDropNothing) {
  for (DWORD answer : {DWORD(3), DWORD(4)}) {
    SCOPED_TRACE(answer);
    taker_->drops.clear();
    taker_->answer = answer;
    drag({{250, 50}});
    EXPECT_EQ(started_, false);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_NO));
    EXPECT_EQ(taker_->drops, (std::vector<std::string>{"leave", "leave"}));
  }
}

TEST_F(DragTest, EscapeCancelsAndASecondDragOrAnEmptyOfferStartsNoLoop) {
  drag({{250, 50}}, [] {
    platform::inputKey(VK_ESCAPE, true);
    platform::inputKey(VK_ESCAPE, false);
    platform::inputButton(0, false);
  });
  EXPECT_EQ(started_, false);
  EXPECT_EQ(taker_->drops, (std::vector<std::string>{"leave", "leave"}));

  // A drag asked for inside a drag answers false at once.
  std::optional<bool> inner;
  taker_->whileDragging = [&] {
    if (!inner) {
      EXPECT_TRUE(isDragging());
      inner = startDrag(target_, offer_.get(), nullptr);
    }
  };
  drag({{250, 50}});
  EXPECT_EQ(inner, false);
  EXPECT_EQ(started_, true);
  taker_->whileDragging = nullptr;
  EXPECT_FALSE(isDragging());

  // A source that offers nothing: no loop, no capture, the press goes on as a click.
  offer_->text.clear();
  int prepared = offer_->prepared;
  drag({{250, 50}});
  EXPECT_EQ(started_, false);
  EXPECT_EQ(offer_->prepared, prepared + 1);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(DragTest, DroppedFilesAreReadWhole) {
  offer_->files = true;
  drag({{250, 50}});
  EXPECT_EQ(started_, true);
  ASSERT_FALSE(taker_->drops.empty());
  EXPECT_EQ(taker_->drops.back(), "drop onSource 0 /srv/a.cfg /srv/b.cfg");
}

}  // namespace
