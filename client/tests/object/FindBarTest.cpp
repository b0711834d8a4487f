// The find bar typed into through the headless display: Enter searches forward, Shift+Enter and
// "Prev" backward, Escape asks to close without validating; the listeners see "searching..." and
// the bar shows the status they set; an empty search text is refused with a message box. In an
// object table F opens the bar, a search selects the row, and "Close" or F again removes the bar.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ObjectBench.h"
#include "base/HandleManager.h"
#include "base/MemberListener.h"
#include "client/object/FindBar.h"
#include "client/object/ObjectTable.h"
#include "common/confirm/ToolkitDialogs.h"
#include "common/mirror/LocalEnum.h"
#include "gui/control/Label.h"
#include "gui/control/MessageDialog.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/layout/BorderPane.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/InfoBarStack.h"
#include "gui/table/Table.h"
#include "gui/view/InfoView.h"
#include "gui/window/Focus.h"
#include "gui/window/WindowClasses.h"

namespace {

namespace hl = platform::headless;

// The top-level host window for the bar or table under test. It is the handler of its own canvas
// window and also holds the reference to it, so a test must destroy the window explicitly, as
// TearDown does, rather than just drop the frame.
class FindFrame : public RefCountedAs<IWindowHandler> {
 public:
  bool create() {
    window = createCanvasWindow(nullptr, this, WS_POPUP | WS_VISIBLE, 0, false, true);
    return window;
  }
  // Answers only for the window interface, and gives null until create() has run.
  void* getInterface(uint32_t id) override { return id == iid::window ? window.get() : nullptr; }
  bool isTopLevel() const override { return true; }
  Point getPreferredSize(int, int) override { return Point{600, 300}; }
  ref_ptr<Window> window;
};

// What a listener saw of one request.
struct Heard {
  std::string what;
  bool backward;
  bool close;
  // The status on entry to the listener, copied before the listener writes its own answer over it.
  uint32_t statusDuring;
};

class FindBarTest : public objbench::ObjectTest {
 protected:
  // The base set-up comes first because it installs the headless display, the toolkit services and
  // the context that window creation builds on. The key filter is added to loop_, so it takes part
  // only when messages are run through drain().
  void SetUp() override {
    objbench::ObjectTest::SetUp();
    loop_.addFilter(dialogKeyFilter);
    frame_ = new FindFrame;
    ASSERT_TRUE(frame_->create());
    frame_->window->setRect(nullptr, Rect(50, 50, 650, 350), 0);
    drain();
  }
  // The window is destroyed and its last messages run while frame_ still keeps the handler alive;
  // the base then resets the context, once no window of the test is left.
  void TearDown() override {
    frame_->window->destroy();
    drain();
    frame_ = nullptr;
    objbench::ObjectTest::TearDown();
  }
  // Runs queued messages through loop_ and its filter first, then lets settle() finish timers and
  // paints. PM_NOREMOVE leaves the message in the queue, so the peek only tells whether there is
  // one and runOnce() still gets it.
  void drain() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE))
      loop_.runOnce();
    settle();
  }
  // Presses one key and runs what follows from it. Shift is held only around the press, so it does
  // not carry over into the next key.
  void key(int vk, bool shift = false) {
    if (shift)
      hl::keyDown(VK_SHIFT);
    hl::pressKey(vk);
    if (shift)
      hl::keyUp(VK_SHIFT);
    drain();
  }
  void type(std::u16string const& text) {
    hl::typeChars(text);
    drain();
  }

  HandleManager loop_;
  ref_ptr<FindFrame> frame_;
};

// Drives the bar through four requests and compares what the listener recorded with a table in the
// same order. Nothing sets the focus first: the typed text has to land in the field of a newly
// created bar.
TEST_F(FindBarTest, KeysAndItemsFireRequestsWithTheirDirection) {
  ref_ptr<FindBar> bar = createFindBar(frame_->window, false);
  ASSERT_TRUE(bar);
  bar->pane()->getWindow()->setRect(nullptr, Rect(0, 0, 600, 40), 0);
  drain();
  std::vector<Heard> heard;
  // Captured by reference, so the change before Shift+Enter alters the reply to all later
  // requests: the first gets "not found", the other three get none.
  uint32_t answer = FindSettings::statusNotFound;
  ref_ptr<Subscription> s =
      subscribe(bar, new objbench::CallListener([&](IEvent* e) {
                  FindSettings* f = static_cast<FindEvent*>(e)->settings();
                  heard.push_back({f->what.c_str(), f->backward, f->closeRequested, f->status});
                  // Written into the bar's own settings, which is how a listener reports its
                  // result; the last check of the test reads it back from there.
                  f->status = answer;
                }));
  type(u"core");
  key(VK_RETURN);
  answer = FindSettings::statusNone;
  key(VK_RETURN, true);
  bar->toolbar()->click(FindBar::itemPrev);
  drain();
  key(VK_ESCAPE);
  // Must stop the test on a mismatch, since the loop below indexes the four expected entries by
  // the size of heard.
  ASSERT_EQ(heard.size(), 4u);
  // Escape is expected with backward true because the close request still carries the direction
  // left by the preceding "Prev".
  struct Want {
    char const* what;
    bool backward;
    bool close;
  } wants[] = {
      {"Enter", false, false}, {"Shift+Enter", true, false}, {"Prev", true, false}, {"Escape", true, true}};
  for (size_t i = 0; i < heard.size(); ++i) {
    EXPECT_EQ(heard[i].what, "core") << wants[i].what;
    EXPECT_EQ(heard[i].backward, wants[i].backward) << wants[i].what;
    EXPECT_EQ(heard[i].close, wants[i].close) << wants[i].what;
  }
  EXPECT_EQ(heard[0].statusDuring, FindSettings::statusSearching) << "searching... while the listeners run";
  EXPECT_EQ(bar->settings()->status, FindSettings::statusNone) << "then what they set";
}

TEST_F(FindBarTest, EveryStatusIsShownWhole) {
  // The map's bar, options and all, in a wide window: each status shows uncut.
  ref_ptr<FindBar> bar = createFindBar(frame_->window, true);
  ASSERT_TRUE(bar);
  bar->pane()->getWindow()->setRect(nullptr, Rect(0, 0, 900, 40), 0);
  bar->pane()->getWindow()->layout();
  drain();
  uint32_t answer = FindSettings::statusNotFound;
  ref_ptr<Subscription> s = subscribe(bar, new objbench::CallListener([&](IEvent* e) {
                                        static_cast<FindEvent*>(e)->settings()->status = answer;
                                      }));
  type(u"core");
  // getInterface() returns an untyped pointer, so it is cast to exactly the interface asked for.
  // The label below goes through ILabel first for the same reason: casting straight to Label could
  // yield a wrong address.
  auto* window = static_cast<IWindow*>(bar->statusView()->getInterface(iid::window));
  ASSERT_TRUE(window);
  auto* label = static_cast<Label*>(static_cast<ILabel*>(window->getInterface(ILabel::id)));
  ASSERT_TRUE(label);
  for (uint32_t status :
       {FindSettings::statusNotFound, FindSettings::statusSearching, FindSettings::statusNone}) {
    // The listener reads this at the next Enter. Answering with the searching status keeps that
    // text on display after the request, so it can be checked like the others.
    answer = status;
    key(VK_RETURN);
    std::string const text = findStatusTexts()[status];
    EXPECT_EQ(std::string(label->getText().c_str()), text);
    // The full text alone would pass even if the label shortened it for lack of room; comparing
    // the displayed text as well catches that.
    EXPECT_EQ(std::string(label->getDisplayedText().c_str()), text) << "cut";
  }
}

// The message boxes asked for, recorded through the toolkit's dialog hook; none is shown.
class BoxRecorder final : public IDialogService {
 public:
  // Installs a plain pointer to this object, so the recorder has to outlive whatever may ask for a
  // box.
  BoxRecorder() { installDialogService(this); }
  // The toolkit's boxes come back, as the fixture installed them.
  ~BoxRecorder() override { installMessageDialogs(); }
  IDialog* showMessageBox(IWindow* parent, string const& caption, string const& text,
                          EventListener* listener) override {
    // Caption and text are joined by a bar: caption "A" with text "B" is recorded as "A|B".
    // Questions get a prefix below, so they can't be mistaken for message boxes.
    seen.push_back(std::string(caption.c_str()) + "|" + text.c_str());
    // The caller receives a raw pointer, so the reference kept here is what holds the dialog for
    // the recorder's lifetime. Clearing seen leaves these dialogs alone.
    boxes.push_back(new toolkit_fakes::FakeDialog(parent, caption, text, listener, false));
    return boxes.back().get();
  }
  IDialog* askYesNo(IWindow* parent, string const& caption, string const& text,
                    EventListener* listener) override {
    seen.push_back(std::string("question ") + caption.c_str() + "|" + text.c_str());
    boxes.push_back(new toolkit_fakes::FakeDialog(parent, caption, text, listener, true));
    return boxes.back().get();
  }
  std::vector<std::string> seen;
  std::vector<ref_ptr<toolkit_fakes::FakeDialog>> boxes;
};

// An empty "What" is refused by every way of searching, with a message box naming the field,
// and no request reaches the listeners; closing still goes through, and a text typed afterwards
// is searched.
TEST_F(FindBarTest, AnEmptyWhatIsRefusedWithAMessageBox) {
  // Declared before the bar, hence destroyed after it: the recorder stays installed for the bar's
  // whole life in this test.
  BoxRecorder boxes;
  ref_ptr<FindBar> bar = createFindBar(frame_->window, false);
  ASSERT_TRUE(bar);
  bar->pane()->getWindow()->setRect(nullptr, Rect(0, 0, 600, 40), 0);
  drain();
  std::vector<Heard> heard;
  ref_ptr<Subscription> s =
      subscribe(bar, new objbench::CallListener([&](IEvent* e) {
                  FindSettings* f = static_cast<FindEvent*>(e)->settings();
                  heard.push_back({f->what.c_str(), f->backward, f->closeRequested, f->status});
                }));
  std::string const refusal =
      "Error in What|Error in What - text with number of symbols in range [1;-1] expected";
  struct Way {
    char const* what;
    std::function<void()> search;
  } ways[] = {
      {"Enter", [&] { key(VK_RETURN); }},
      {"Shift+Enter", [&] { key(VK_RETURN, true); }},
      {"Prev",
       [&] {
         bar->toolbar()->click(FindBar::itemPrev);
         drain();
       }},
      {"Next",
       [&] {
         bar->toolbar()->click(FindBar::itemNext);
         drain();
       }},
  };
  for (Way const& way : ways) {
    // Emptied for each way, so the comparison below demands exactly one box per attempt, neither
    // none nor two.
    boxes.seen.clear();
    way.search();
    EXPECT_TRUE(heard.empty()) << way.what;
    EXPECT_EQ(boxes.seen, std::vector<std::string>{refusal}) << way.what;
    EXPECT_EQ(bar->settings()->status, FindSettings::statusNone) << way.what << ": no search ran";
  }
  // The refusal put the focus back into the field: typing goes there.
  boxes.seen.clear();
  type(u"gw");
  key(VK_RETURN);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].what, "gw");
  EXPECT_FALSE(heard[0].close);
  heard.clear();
  // Closing does not validate: an emptied field still lets the bar close.
  bar->settings()->what = string();
  // The settings were changed behind the form's back; loading brings the empty text into the
  // field, which would otherwise still hold "gw".
  bar->textForm()->load();
  key(VK_ESCAPE);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_TRUE(heard[0].close);
  // Last cleared before "gw" was typed, so this covers both that search and the Escape.
  EXPECT_TRUE(boxes.seen.empty());
}

// Here the table itself answers the bar's requests, with no listener from the test. The steps run
// from opening by key through a search to both ways of removing the bar.
TEST_F(FindBarTest, ATableOpensTheBarWithFAndSearchesItsRows) {
  ref_ptr<LocalEnum<BaseObject>> rows = new LocalEnum<BaseObject>;
  for (char const* name : {"edge-gw", "core-sw", "lobby-printer"})
    ASSERT_TRUE(rows->add(new BaseObject(BaseObject::noId, name)));
  ref_ptr<ObjectTable> table = new ObjectTable(frame_->window, nullptr, rows, "Rows");
  table->addColumn(createTextColumn([](BaseObject* o) { return BaseObject::nameMember(o); }), "Name", 100,
                   true, false);
  table->pane()->getWindow()->setRect(nullptr, Rect(0, 0, 600, 300), 0);
  drain();
  // The F key goes to the focused window, so the table needs the focus before it is pressed.
  table->table()->getWindow()->setFocus();
  drain();
  key('F');
  ASSERT_NE(table->findBar(), nullptr) << "F opens the bar";
  Rect barRect = table->findBar()->pane()->getWindow()->getRect();
  EXPECT_GT(barRect.height(), 0);
  // Typed without moving the focus, so opening the bar must have put it into the search field.
  // Capitals are used on purpose of the match: "SW" finds "core-sw" regardless of case, and
  // neither other name contains it.
  type(u"SW");
  key(VK_RETURN);
  vector<uint32_t> selected;
  table->table()->getSelectedIds(selected);
  ASSERT_EQ(selected.size(), 1u);
  // The selection yields ids, not row positions, so the object is looked up in the list by id.
  EXPECT_EQ(rows->find(selected[0])->name(), "core-sw");
  EXPECT_EQ(table->findBar()->settings()->status, FindSettings::statusNone);
  table->findBar()->toolbar()->click(FindBar::itemClose);
  drain();
  EXPECT_EQ(table->findBar(), nullptr) << "Close removes it";
  // The same call opens the bar when there is none and removes it when there is one. No drain
  // follows either call, so both changes must take effect before onFind() returns.
  table->onFind();
  EXPECT_NE(table->findBar(), nullptr);
  table->onFind();
  EXPECT_EQ(table->findBar(), nullptr) << "Find again removes it";
}

}  // namespace
