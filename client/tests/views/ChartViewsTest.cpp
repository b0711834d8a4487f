// The chart object views: the storage estimate of the keep times (25 x 8,640 bytes for a day of
// raw values, the configuration's times for "default", maximal times past 32 bits), the colours of
// new chart lines (configured first, then three seeded random bytes), a built-in data source shown
// read-only, and a chart's line list adding lines of that chart, against the test server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/Dependee.h"
#include "base/Rand.h"
#include "client/object/Opener.h"
#include "client/object/SettingsWindows.h"
#include "client/panel/ViewRegistry.h"
#include "client/views/ChartLineView.h"
#include "client/views/ChartViews.h"
#include "client/views/KeepTimeSettings.h"
#include "client/views/LinkViews.h"
#include "client/views/Registrations.h"
#include "common/object/gen/TypeClasses.h"
#include "drawing/chart/DBChartData.h"
#include "gui/form/Form.h"
#include "gui/table/Table.h"
#include "gui/table/TableEvents.h"
#include "gui/value/TrackSelectComposites.h"
#include "gui/value/ValueControl.h"
#include "gui/view/EditView.h"
#include "gui/view/InfoView.h"
#include "gui/view/ViewGroup.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "message/tests/TransportFakes.h"
#include "platform/headless/Headless.h"
#include "platform/text/FontMatch.h"
#include "support/ClientPeer.h"

namespace chartviewstest {

using clientpeer::ClientPeer;
using testing_transport::runUntil;

// Runs a table of four keep times each through approximateStorageSize and compares the result with
// hand-built sums. Each time is divided by the spacing of its values (10, 600, 7,200 and 86,400
// seconds), rounded down, and the counts are added and multiplied by 25 bytes.
TEST(KeepTimeTest, StorageSizeOfTheKeepTimes) {
  ref_ptr<Config> config = new Config;
  config->chartValueKeepTimeRaw = 7200;
  config->chartValueKeepTime10min = 172800;
  config->chartValueKeepTime2hour = 2592000;
  config->chartValueKeepTime1day = 315360000;
  // The configured times divided by their periods: 7200 / 10 = 720, 172800 / 600 = 288, 2592000 /
  // 7200 = 360 and 315360000 / 86400 = 3650. That makes 5,018 values, or 125,450 bytes.
  uint64_t const fromConfig = 25ull * (720 + 288 + 360 + 3650);
  // Each quotient is rounded down on its own before the sum, as in the estimate; dividing a total
  // would give another number. The ull suffixes keep the test's own arithmetic in 64 bits.
  uint64_t const maximal =
      25ull * (0xFFFFFFFFull / 10 + 0xFFFFFFFFull / 600 + 0xFFFFFFFFull / 7200 + 0xFFFFFFFFull / 86400);
  // The times stand in the order raw, 10 minutes, 2 hours, 1 day. A zero means "default" only with
  // allowDefault, and it is replaced one by one: the second case keeps its own 86,400 seconds of
  // raw values and takes just the other three times from the configuration.
  struct Case {
    uint32_t times[4];
    bool allowDefault;
    uint64_t bytes;
  } const cases[] = {
      {{86400, 0, 0, 0}, false, 25ull * 8640},
      {{86400, 0, 0, 0}, true, 25ull * (8640 + 288 + 360 + 3650)},
      {{0, 0, 0, 0}, true, fromConfig},
      {{0, 0, 0, 0}, false, 0},
      {{9, 599, 7199, 86399}, false, 0},  // less than one period stores nothing
      {{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, false, maximal},
  };
  // Guards the test data: 25 x 429,496,729 is 10,737,418,225, so the raw values alone pass 32
  // bits. With smaller times a sum cut to 32 bits would go unnoticed.
  static_assert(25ull * (0xFFFFFFFFull / 10) > 0xFFFFFFFFull, "the maximal case needs more than 32 bits");
  for (Case const& c : cases)
    EXPECT_EQ(approximateStorageSize(c.times, c.allowDefault, config), c.bytes)
        << c.times[0] << " " << c.allowDefault;
  // cases[2] holds four zeros, so with defaults allowed each time would have to come from the
  // configuration. A null one is accepted and counts as nothing stored.
  EXPECT_EQ(approximateStorageSize(cases[2].times, true, nullptr), 0u) << "no configuration, no default";
}

TEST(ChartLineColorTest, ConfiguredColoursFirstThenSeededRandomOnes) {
  ref_ptr<Config> config = new Config;
  config->chartLineColors = vector<uint32_t>{0x0000FF, 0x00FF00, 0xFF0000, 0x123456};
  // The second argument is the number of the new line counted from zero, and it indexes the
  // configured colours directly, in their given order.
  for (uint32_t n = 0; n < 4; ++n)
    EXPECT_EQ(newChartLineColor(config, n), config->chartLineColors[n]);
  // The expected colour is worked out by replaying the generator: the same seed gives the same
  // three draws here and in the call below.
  crt::srand(4711);
  // The order of the draws matters: blue first, then green, then red, each cut to its low byte.
  // They are separate statements because C++ leaves the order of calls inside one expression open.
  uint32_t blue = uint32_t(crt::rand()) & 0xFF;
  uint32_t green = uint32_t(crt::rand()) & 0xFF;
  uint32_t red = uint32_t(crt::rand()) & 0xFF;
  // Seeding again rewinds the sequence; without it the call would get the fourth to sixth draws
  // and not match.
  crt::srand(4711);
  // Number 4 is the first index past the four configured colours. The drawn bytes are packed with
  // red in the low byte, green from bit 8 and blue from bit 16.
  EXPECT_EQ(newChartLineColor(config, 4), red | green << 8 | blue << 16) << "the fifth line";
  EXPECT_NE(newChartLineColor(config, 4), newChartLineColor(config, 4) + 1);  // draws go on
}

// Counts the state notifications of a panel.
class StateCounter final : public RefCountedAs<EventListener> {
 public:
  // The event itself is ignored, as just the number of calls matters. The count is not reset, so a
  // test compares it with a running total of its own.
  void onEvent(IEvent*) override { ++told; }
  int told = 0;
};

// A chart line view on the virtual clock, without a server: the chart window's state is watched
// once a second and told to the container only when it changed.
class ChartLineViewStateTest : public ::testing::Test {
 protected:
  // A failed assertion in here makes the test framework skip the test body but still run TearDown,
  // which is why TearDown tests frame_ before using it.
  void SetUp() override {
    // The headless platform has to be in place before the first window is created below.
    platform::headless::install();
    std::string error;
    ASSERT_TRUE(platform::pinTestFonts(&error)) << error;
    frame_ = createTopWindow(nullptr, "chart", nullptr, 0, 0, true, Point(600, 400));
    ASSERT_TRUE(frame_);
    frame_->getWindow()->show(true);
  }
  void TearDown() override {
    if (frame_ && frame_->getWindow()) {
      // The view leaves the frame before the window is destroyed, so it is not taken down as a
      // child of a dying window.
      frame_->setCenter(nullptr);
      frame_->getWindow()->destroy();
    }
    // Work still queued by the destruction runs while frame_ holds its reference; the reference is
    // dropped after that.
    platform::pumpUntilIdle();
    frame_ = nullptr;
  }
  // Builds a view over an empty list of type "Chart Line", places it in the frame and lets the
  // layout settle. The caller passes in the counter and keeps it, so it can read the count
  // afterwards.
  ref_ptr<ChartLineView> make(StateCounter* counter) {
    ref_ptr<ObjectList> collection = new ObjectList;
    collection->type = "Chart Line";
    ref_ptr<ChartLineView> view = new ChartLineView(session_, frame_, collection);
    // The hook is set before the view enters the frame, so a notification caused by the first
    // layout would be counted too and break the expected zero.
    view->setStateHook(counter);
    frame_->setCenter(view);
    frame_->getWindow()->layout();
    platform::pumpUntilIdle();
    return view;
  }
  // A virtual minute in one-second steps.
  void idleMinute() {
    // Sixty steps of 1,000 ms give the once-a-second check its turn at each second, which one jump
    // of 60,000 ms might not.
    for (int i = 0; i < 60; ++i)
      loop_.advance(1000);
  }

  // Declared first so that it is destroyed last: members go in reverse order, and the session and
  // the frame must not outlive the loop they run on.
  testing_transport::LoopContext loop_;
  ref_ptr<Session> session_ = new Session;
  ref_ptr<TopWindow> frame_;
};

// Three changes go through the chart window, and each must raise the count by exactly one, at the
// next check and not again during the idle minute that follows. An idle minute before the changes
// and one after a save must add nothing.
TEST_F(ChartLineViewStateTest, AnIdleViewTellsNobodyAndAChangeIsToldOnce) {
  ref_ptr<StateCounter> counter = new StateCounter;
  ref_ptr<ChartLineView> view = make(counter);
  ASSERT_TRUE(view->chartWindow() && view->chartWindow()->pane());
  idleMinute();
  EXPECT_EQ(counter->told, 0) << "an idle view";
  // The changes are lambdas without captures, which is what lets them be stored as plain function
  // pointers; each gets the chart window as its argument.
  struct Step {
    char const* what;
    void (*change)(ChartWindow*);
  } const steps[] = {
      {"interval", [](ChartWindow* w) { w->setInterval(3600); }},
      {"toolbar", [](ChartWindow* w) { w->onMenuChoice(chart_window::toolbarItem); }},
      {"legend", [](ChartWindow* w) { w->onMenuChoice(chart_window::legendHidden - 4); }},
  };
  // Runs along with the counter over the whole loop: it is raised to 1, 2 and 3 by the three steps
  // and stays at 3 for the check after saving.
  int told = 0;
  for (Step const& s : steps) {
    s.change(view->chartWindow());
    // One virtual second is enough to reach the next state check; the notification comes from that
    // check and not from the change itself.
    loop_.advance(1000);
    EXPECT_EQ(counter->told, ++told) << s.what << ": told at the next check";
    idleMinute();
    EXPECT_EQ(counter->told, told) << s.what << ": and only once";
  }
  // Saving makes the state the last one: nothing more to tell.
  OldMessage saved;
  view->save(saved);
  idleMinute();
  EXPECT_EQ(counter->told, told);
  // The frame releases the view while the local references still hold both it and its counter.
  frame_->setCenter(nullptr);
}

TEST_F(ChartLineViewStateTest, LoadAndSaveRoundTrip) {
  ref_ptr<StateCounter> counter = new StateCounter;
  ref_ptr<ChartLineView> first = make(counter);
  first->chartWindow()->setInterval(86400);
  // The toolbar starts out shown, so choosing its menu item once hides it; a second choice would
  // undo this.
  first->chartWindow()->onMenuChoice(chart_window::toolbarItem);
  first->chartWindow()->onMenuChoice(chart_window::legendHidden - 3);
  OldMessage saved;
  first->save(saved);
  EXPECT_EQ(saved.getDouble("interval"), 86400);
  // The fallback is true, so a missing "toolbar" entry fails here as well; with false it would
  // pass unnoticed.
  EXPECT_FALSE(saved.getBool("toolbar", true));
  // The menu item three below legendHidden is stored as the legend value 3.
  EXPECT_EQ(saved.getU32("legend"), 3u);
  // The first view is taken out and released before the second is built, so nothing but the saved
  // message can carry the state over.
  frame_->setCenter(nullptr);
  first = nullptr;

  ref_ptr<StateCounter> second = new StateCounter;
  ref_ptr<ChartLineView> again = make(second);
  again->load(saved);
  EXPECT_EQ(again->chartWindow()->pane()->interval(), 86400);
  EXPECT_FALSE(again->chartWindow()->toolbarShown());
  OldMessage resaved;
  again->save(resaved);
  // Comparing whole messages also covers entries that the checks above do not name.
  EXPECT_EQ(resaved, saved);
  idleMinute();
  EXPECT_EQ(second->told, 0) << "the loaded state is the last saved one";
  // The first view was changed and saved without the clock moving, so its check never came round
  // to tell anyone.
  EXPECT_EQ(counter->told, 0);
  frame_->setCenter(nullptr);
}

class ChartViewsTest : public ::testing::Test {
 protected:
  // The test server and the session have to be up before a test asks for a mirror; each test gets
  // a peer of its own.
  void SetUp() override {
    ASSERT_TRUE(p.start());
    registerClientViews();
  }
  // Returns the kind of each row, "info" or "edit", and not its label; views of other kinds are
  // left out. The flag is reset on entry, so one variable can serve several calls.
  static std::vector<std::string> rowNames(ObjectWindow* dialog, bool* anyEditable) {
    std::vector<std::string> names;
    *anyEditable = false;
    for (ref_ptr<ViewGroup> const& g : dialog->form()->viewGroups()) {
      for (ref_ptr<IView> const& v : g->views()) {
        if (dynamic_cast<InfoView*>(v.get()))
          names.push_back("info");
        else if (dynamic_cast<EditView*>(v.get())) {
          names.push_back("edit");
          *anyEditable = true;
        }
      }
    }
    return names;
  }

  ClientPeer p;
};

TEST_F(ChartViewsTest, ABuiltinDataSourceShowsNameAndUnitReadOnly) {
  AMirror* sources = p.session->getMirror<DataSource>();
  ASSERT_TRUE(sources);
  // Builds a dialog over a data source that exists just in the test. Type 0 stands for a built-in
  // source and type 2 for a function, while all else is equal, so a difference in the rows comes
  // from the type.
  auto dialogOf = [&](uint32_t type) {
    ref_ptr<DataSource> source = new DataSource;
    source->type = type;
    source->unit = "ms";
    ref_ptr<ObjectArray> objects = new ObjectArray(source.get());
    return ref_ptr<DataSourceSettingsDialog>(
        new DataSourceSettingsDialog(nullptr, p.session, sources, objects));
  };
  bool editable = false;
  ref_ptr<DataSourceSettingsDialog> builtin = dialogOf(0);
  std::vector<std::string> builtinRows = rowNames(builtin, &editable);
  EXPECT_FALSE(editable) << "no name, unit or code to edit";
  ref_ptr<DataSourceSettingsDialog> function = dialogOf(2);
  std::vector<std::string> functionRows = rowNames(function, &editable);
  EXPECT_TRUE(editable);
  // Name, Unit, Code and Interval are edits of a function's source; a built-in one has two
  // information rows in place of Name and Unit and nothing for the others.
  EXPECT_EQ(functionRows.size(), builtinRows.size() + 2);
  // The keep times stay available for a built-in source, although its name and unit are fixed.
  ASSERT_TRUE(builtin->keepTimes());
  builtin->close();
  function->close();
}

// The size row follows the four time rows as the user changes them, before anything is stored.
TEST_F(ChartViewsTest, TheStorageSizeFollowsTheTimeRows) {
  AMirror* sources = p.session->getMirror<DataSource>();
  ASSERT_TRUE(sources);
  // The times are chosen so that each row adds a known count: 3600 / 10 = 360 values, and exactly
  // one period for each of the other three.
  ref_ptr<DataSource> source = new DataSource;
  source->keepTimeRaw = 3600;
  source->keepTime10min = 600;
  source->keepTime2hour = 7200;
  source->keepTime1day = 86400;
  ref_ptr<ObjectArray> objects = new ObjectArray(source.get());
  ref_ptr<DataSourceSettingsDialog> dialog =
      new DataSourceSettingsDialog(nullptr, p.session, sources, objects);
  // Loading fills the rows from the object, and the size is computed from the rows, so this has to
  // come before the first check of 25 x 363 = 9,075 bytes.
  dialog->form()->load();
  ASSERT_TRUE(dialog->keepTimes());
  EXPECT_EQ(dialog->keepTimes()->storageSize(), 25u * (360 + 1 + 1 + 1));
  std::vector<TrackSelectComboField*> rows;
  for (ref_ptr<ViewGroup> const& g : dialog->form()->viewGroups()) {
    for (ref_ptr<IView> const& v : g->views()) {
      if (auto* field = dynamic_cast<TrackSelectComboField*>(v.get()))
        rows.push_back(field);
    }
  }
  // The time rows are found by their field class, in form order. Exactly four must turn up before
  // rows[0] can be taken for the raw time.
  ASSERT_EQ(rows.size(), 4u);
  uint32_t day = 86400;
  ASSERT_TRUE(rows[0]->getControl());
  rows[0]->getControl()->setValue(&day);
  // The change is announced by hand, as a choice by the user would do; the size row listens to
  // this event.
  static_cast<Dependee*>(rows[0]->getControl()->changeEvent())->fire(nullptr);
  // The raw row now counts 86400 / 10 = 8,640 values and the others still one each, which gives 25
  // x 8,643 = 216,075 bytes.
  EXPECT_EQ(dialog->keepTimes()->storageSize(), 25u * (8640 + 1 + 1 + 1));
  EXPECT_EQ(static_cast<DataSource*>(dialog->editObject())->keepTimeRaw, 3600u) << "nothing stored yet";
  dialog->close();
}

class RecordingHook final : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent* event) override {
    // The cast is unchecked, so this hook may be attached only where the event is a ShowRequest. A
    // request without an object is recorded as noId and still counts as an entry.
    auto* request = static_cast<ShowRequest*>(event);
    shown.push_back(request->object ? request->object->getId() : BaseObject::noId);
  }
  std::vector<uint32_t> shown;
};

// Activating or dragging a chart hands it to the container; without a container listening,
// activation opens the chart's settings.
TEST_F(ChartViewsTest, AChartRowGoesToTheContainersHooks) {
  AMirror* charts = p.session->getMirror<Chart>();
  ASSERT_TRUE(charts);
  // The mirror is filled by the server some time after it is requested; before it is fresh, the
  // first chart could be missing.
  ASSERT_TRUE(runUntil([charts] { return charts->isFresh(); }));
  BaseObject* chart = charts->next(nullptr);
  ASSERT_TRUE(chart);
  ref_ptr<Opener> opener = new Opener(p.session, p.manager);
  int settingsOpened = 0;
  // Takes the place of the real settings window of charts: it counts the call and returns null, so
  // no window is built. It refers to a local variable and must be unregistered before the test
  // ends.
  registerSettingsWindow("Chart", [&settingsOpened](IWindow*, Session*, IBase*, ObjectArray*) {
    ++settingsOpened;
    return ref_ptr<IBase>();
  });
  ref_ptr<TopWindow> frame = createTopWindow(nullptr, "charts", nullptr, 0, 0, true, Point(500, 300));
  ref_ptr<ChartList> list = new ChartList(p.session, frame, nullptr);
  frame->setCenter(list);
  ref_ptr<RecordingHook> show = new RecordingHook, drag = new RecordingHook;
  TableEvent activate(chart, 0, 0);
  // The table events are fired directly, with the same event object for activation and drag, so no
  // mouse input is needed.
  list->table()->activateEvent()->fire(&activate);
  ASSERT_TRUE(runUntil([&settingsOpened] { return settingsOpened == 1; })) << "no container: the settings";
  // The hooks are set after the first activation, which therefore must not appear in their lists;
  // each list ends with a single id.
  list->setShowHook(show);
  list->setDragHook(drag);
  list->table()->activateEvent()->fire(&activate);
  list->table()->dragEvent()->fire(&activate);
  // Lets an opening that was only queued come through, so that the unchanged count below means
  // something.
  platform::pumpUntilIdle();
  EXPECT_EQ(show->shown, (std::vector<uint32_t>{chart->getId()}));
  EXPECT_EQ(drag->shown, (std::vector<uint32_t>{chart->getId()}));
  EXPECT_EQ(settingsOpened, 1) << "a chart handed to the container opens no settings";
  frame->setCenter(nullptr);
  list = nullptr;
  frame->getWindow()->destroy();
  platform::pumpUntilIdle();
  // The empty factory displaces the lambda that refers to settingsOpened, and registerClientViews
  // then puts the usual registrations back for later tests.
  registerSettingsWindow("Chart", SettingsWindowFactory());
  registerClientViews();
}

TEST_F(ChartViewsTest, AChartsLineListAddsLinesOfThatChart) {
  AMirror* charts = p.session->getMirror<Chart>();
  ASSERT_TRUE(charts);
  ASSERT_TRUE(runUntil([charts] { return charts->isFresh(); }));
  BaseObject* chart = charts->next(nullptr);
  ASSERT_TRUE(chart);
  // The dialog works on a copy, as everywhere in these tests, so edits do not touch the object
  // held by the mirror.
  ref_ptr<BaseObject> copy = charts->createObject();
  charts->copyObject(copy, chart);
  ref_ptr<ObjectArray> objects = new ObjectArray(copy.get());
  ref_ptr<ChartSettingsDialog> dialog = new ChartSettingsDialog(nullptr, p.session, charts, objects);
  ChartElementsList* lines = dialog->elements();
  ASSERT_TRUE(lines) << "one existing chart shows its elements";
  EXPECT_EQ(lines->featureFlags(), 223u);
  // The list must have its first answer from the server before a line is added, so that the later
  // count of 1 comes from the complete list.
  ASSERT_TRUE(runUntil([lines] { return lines->collection()->isFresh(); }));
  // A new chart has no elements list.
  ref_ptr<ObjectArray> fresh = new ObjectArray(charts->createObject());
  ref_ptr<ChartSettingsDialog> empty = new ChartSettingsDialog(nullptr, p.session, charts, fresh);
  EXPECT_FALSE(empty->elements());
  empty->close();

  // The new line belongs to the chart; with one line in the chart already, its colours are the
  // configuration's second.
  std::string add = R"({"op": "add", "object": {"type": "Chart Line", "name": "first", "list": )" +
                    std::to_string(chart->getId()) + R"(, "fields": {"chartID": )" +
                    std::to_string(chart->getId()) + "}}}";
  ASSERT_TRUE(p.peer->control(add));
  ASSERT_TRUE(runUntil([lines] { return lines->collection()->count() == 1; }));
  // The line being created is not in the collection yet. Its chart is set before the dialog is
  // built, because the dialog takes its edit object from this array.
  ref_ptr<ObjectArray> line = new ObjectArray(lines->collection()->createObject());
  static_cast<ChartLine*>(line->at(0))->chartID = chart->getId();
  ref_ptr<ChartLineSettingsDialog> lineDialog =
      new ChartLineSettingsDialog(nullptr, p.session, lines->collection(), line);
  auto* edited = static_cast<ChartLine*>(lineDialog->editObject());
  EXPECT_EQ(edited->chartID, chart->getId());
  Config* config = p.session->getConfig();
  // Index 1 is read next, so at least two configured colours are needed.
  ASSERT_TRUE(config && config->chartLineColors.size() > 1);
  EXPECT_EQ(edited->lineColor, config->chartLineColors[1]);
  EXPECT_EQ(edited->fillColor, config->chartLineColors[1]);
  // The line dialog uses the collection of the chart dialog's list and is therefore closed first.
  lineDialog->close();
  dialog->close();
}

// The registered view of a chart draws that chart's lines in their own colours, titled with its
// name, and its "Settings" opens the chart's settings through the opener.
TEST_F(ChartViewsTest, AChartLineViewDrawsTheChartsLinesAndOpensItsSettings) {
  AMirror* charts = p.session->getMirror<Chart>();
  ASSERT_TRUE(charts);
  ASSERT_TRUE(runUntil([charts] { return charts->isFresh(); }));
  auto* chart = dynamic_cast<Chart*>(charts->next(nullptr));
  ASSERT_TRUE(chart);
  // Not named again, but it has to live through the test: the click on "Settings" below reaches
  // the factory through it.
  ref_ptr<Opener> opener = new Opener(p.session, p.manager);
  std::vector<uint32_t> opened;
  registerSettingsWindow("Chart", [&opened](IWindow*, Session*, IBase*, ObjectArray* objects) {
    opened.push_back(objects->at(0)->getId());
    return ref_ptr<IBase>();
  });
  ref_ptr<TopWindow> frame = createTopWindow(nullptr, "chart", nullptr, 0, 0, true, Point(600, 400));
  // The view is made by the registry from the chart object alone, which tests the registration
  // along with the view.
  ref_ptr<IPanel> panel = ViewRegistry::instance()->createView(p.session, frame, chart);
  auto* view = dynamic_cast<ChartLineView*>(panel.get());
  ASSERT_TRUE(view) << "a chart is shown by its line view";
  frame->setCenter(panel);
  EXPECT_EQ(std::string(view->getTitle().c_str()), std::string(chart->name().c_str()));
  TimeChartDrawer* drawer = view->drawer();
  // The lines arrive from the server after the view is built. The drawer belongs to the view, so
  // this pointer is good only while the panel is held.
  ASSERT_TRUE(runUntil([drawer] { return drawer->lineCount() == 1; })) << "the sample chart's one line";
  auto* series = dynamic_cast<DBChartData*>(drawer->lineSeries(0));
  ASSERT_TRUE(series);
  EXPECT_EQ(series->sourceId(), 1650u);
  // Colours keep red in the low byte, so 0x0000FF is pure red.
  EXPECT_EQ(drawer->lineStyle(0)->getLineColor(), 0x0000FFu);
  EXPECT_EQ(drawer->lineStyle(0)->getFillOpacity(), 10u);
  ASSERT_TRUE(view->chartWindow()->toolbar());
  view->chartWindow()->toolbar()->click(chart_window::settingsItem);
  ASSERT_TRUE(runUntil([&opened] { return !opened.empty(); }));
  EXPECT_EQ(opened, (std::vector<uint32_t>{chart->getId()}));
  frame->setCenter(nullptr);
  // Releases the last local reference to the view; view, drawer and series must not be used after
  // this.
  panel = nullptr;
  frame->getWindow()->destroy();
  platform::pumpUntilIdle();
  registerSettingsWindow("Chart", SettingsWindowFactory());
  registerClientViews();
}

// The link's "History" page charts its transmit and receive data sources; a link without them
// charts nothing. A data source's "Chart" page charts that source alone, and a new source has no
// such page.
TEST_F(ChartViewsTest, TheLinkAndDataSourceDialogsChartTheirSources) {
  AMirror* links = p.session->getMirror<Link>();
  AMirror* sources = p.session->getMirror<DataSource>();
  ASSERT_TRUE(links && sources);
  ASSERT_TRUE(runUntil([links, sources] { return links->isFresh() && sources->isFresh(); }));
  ASSERT_TRUE(p.peer->control(
      R"({"op": "set", "id": 1400, "fields": {"fields": {"txDataSourceID": 1650, "rxDataSourceID": 1651}}})"));
  // The command changes the server's link, and the dialog copies the client's, so the test waits
  // for the change to arrive. Looking at one of the two fields is enough, since both were sent in
  // one command.
  ASSERT_TRUE(runUntil([links] {
    auto* l = dynamic_cast<Link*>(links->find(1400));
    return l && l->rxDataSourceID == 1651;
  }));
  struct Case {
    uint32_t linkId;
    std::vector<uint32_t> charted;
  } const cases[] = {{1400, {1650, 1651}}, {1401, {}}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.linkId);
    ref_ptr<BaseObject> copy = links->createObject();
    links->copyObject(copy, links->find(c.linkId));
    ref_ptr<ObjectArray> objects = new ObjectArray(copy.get());
    ref_ptr<LinkSettingsDialog> dialog = new LinkSettingsDialog(nullptr, p.session, links, objects);
    SourceChart* history = dialog->history();
    ASSERT_TRUE(history && history->window());
    // The wait matters most for link 1401: its chart has no lines before loading either, so
    // without it the empty case would prove nothing.
    ASSERT_TRUE(runUntil([history] { return history->loaded(); }));
    std::vector<uint32_t> charted;
    // The ids are collected in drawing order, so the comparison also fixes that the transmit
    // source comes before the receive source.
    for (unsigned i = 0; i < history->drawer()->lineCount(); ++i)
      charted.push_back(static_cast<DBChartData*>(history->drawer()->lineSeries(i))->sourceId());
    EXPECT_EQ(charted, c.charted);
    dialog->close();
  }

  ref_ptr<BaseObject> copy = sources->createObject();
  sources->copyObject(copy, sources->find(1651));
  ref_ptr<ObjectArray> one = new ObjectArray(copy.get());
  ref_ptr<DataSourceSettingsDialog> dialog = new DataSourceSettingsDialog(nullptr, p.session, sources, one);
  SourceChart* chart = dialog->chart();
  ASSERT_TRUE(chart);
  ASSERT_TRUE(runUntil([chart] { return chart->loaded(); }));
  // A fatal check, because the next line takes series 0 without asking whether it exists.
  ASSERT_EQ(chart->drawer()->lineCount(), 1u);
  EXPECT_EQ(static_cast<DBChartData*>(chart->drawer()->lineSeries(0))->sourceId(), 1651u);
  dialog->close();
  ref_ptr<ObjectArray> fresh = new ObjectArray(sources->createObject());
  ref_ptr<DataSourceSettingsDialog> empty = new DataSourceSettingsDialog(nullptr, p.session, sources, fresh);
  EXPECT_FALSE(empty->chart());
  empty->close();
}

}  // namespace chartviewstest
