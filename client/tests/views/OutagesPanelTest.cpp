// The outage list: its fetch arguments per mode (first page, next page, after a reset), durations,
// the "down" mark, rows merged by service and time; against the test server the pages of a table
// that changes between them (nothing lost, nothing doubled), filters and columns per mode,
// "Remove Resolved" of one device, cells of ids the mirrors lack, and the CSV export read by
// Python's csv module against the store's rows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "client/object/ObjectTable.h"
#include "client/object/Opener.h"
#include "client/object/SettingsWindows.h"
#include "client/views/OutagesPanel.h"
#include "client/views/StatusMarks.h"
#include "common/convert/text/TimeText.h"
#include "common/db/DBMirror.h"
#include "common/object/gen/TypeClasses.h"
#include "common/tests/OutageTesting.h"
#include "gui/control/Menu.h"
#include "gui/table/Table.h"
#include "gui/table/TableEvents.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "platform/WinMenu.h"
#include "runtime/tests/ShellWord.h"
#include "support/ClientPeer.h"

namespace outagespaneltest {

using clientpeer::ClientPeer;
using testing_outage::Row;
using testing_outage::rows;
using testing_transport::runUntil;

// The rows the table shows, in display order.
std::vector<BaseObject*> shownRows(Table* t) {
  // The table puts its reload off until needed, so rows read without this could be those from
  // before the last change.
  if (t->reloadNeeded())
    t->reload();
  std::vector<BaseObject*> out;
  for (int i = 0; i < t->displayedCount(); ++i)
    out.push_back(t->displayedAt(i)->object);
  return out;
}

using Outage = std::tuple<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>;

// Rows become tuples of service, device, map, time, status and duration. They are sorted so that
// tests compare what is held without depending on the order of the collection.
std::vector<Outage> held(OutageEnum* outages) {
  std::vector<Outage> out;
  for (BaseObject* o = outages->next(nullptr); o; o = outages->next(o)) {
    auto* r = static_cast<OutageRecord*>(o);
    out.emplace_back(r->columns[0], r->columns[1], r->columns[2], r->columns[3], r->columns[4],
                     r->columns[5]);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(OutageEnumTest, FetchArgumentsFollowTheModeAndTheLastRow) {
  // With no row read yet, the largest signed 32-bit number stands for a time after all rows, and
  // the largest unsigned one for no id.
  constexpr uint32_t top = 2147483647, none = 0xFFFFFFFF;
  // The place of the cursor depends on the mode. Mode 0 has its id fixed and moves the time alone,
  // from top to 900. Modes 1 and 2 keep the id in front and put service 17 and time 900 last. Mode
  // 3 has no fixed id, so the service goes first and the time third; 7 must act like 3.
  struct Case {
    uint32_t mode;
    std::vector<uint32_t> first;
    std::vector<uint32_t> next;  // after a page whose last row is service 17, time 900
    char const* query;
  } const cases[] = {
      {0, {42, 0, top, 0}, {42, 0, 900, 0}, "byServiceIDAndTime"},
      {1, {42, 0, none, top}, {42, 0, 17, 900}, "byDeviceIDAndTime"},
      {2, {42, 0, none, top}, {42, 0, 17, 900}, "byMapIDAndTime"},
      {3, {none, 0, top, 0}, {17, 0, 900, 0}, "byTime"},
      {7, {none, 0, top, 0}, {17, 0, 900, 0}, "byTime"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mode);
    // Modes from 3 on cover all outages and take no id; the lower ones are tied to object 42.
    ref_ptr<OutageEnum> outages = new OutageEnum(c.mode, c.mode >= 3 ? none : 42);
    auto args = [&] {
      vector<uint32_t> a = outages->fetchArgs();
      return std::vector<uint32_t>(a.begin(), a.end());
    };
    EXPECT_EQ(std::string(outages->queryText().c_str()), c.query);
    EXPECT_EQ(args(), c.first);
    // The subscription is asked for with the arguments of the first page.
    vector<uint32_t> subscription = outages->subscribeArgs();
    EXPECT_EQ(std::vector<uint32_t>(subscription.begin(), subscription.end()), c.first);
    // The cursor comes from the last row of the page, service 17 at 900, and not from the first
    // one at 1000.
    outages->onRowsFetched(rows({{{5, 1, 1, 1000, 0, 3}}, {{17, 1, 1, 900, 1, 0}}}));
    EXPECT_EQ(args(), c.next);
    // A page without a whole row leaves the cursor where it was.
    outages->onRowsFetched(ob::bytes(10, 0));
    EXPECT_EQ(args(), c.next);
    // A reset must drop both the rows and the cursor; with the old cursor the next read would
    // begin in the middle of the table.
    outages->onReset();
    EXPECT_EQ(args(), c.first);
    EXPECT_EQ(outages->count(), 0u);
  }
}

TEST(OutageEnumTest, RowsAreKeptOncePerServiceAndTime) {
  ref_ptr<OutageEnum> outages = new OutageEnum(3, 0xFFFFFFFF);
  // Two services at the same time 100 are two outages, since the key is service and time together.
  outages->onRowsFetched(rows({{{1, 2, 3, 100, 1, 0}}, {{2, 2, 3, 100, 0, 5}}}));
  // A held notice adds a row the page brought already: it is the same outage, now resolved.
  outages->onRowsAdded(rows({{{1, 2, 3, 100, 0, 60}}, {{1, 2, 3, 50, 0, 2}}, {{1, 2, 3, 50, 0, 1}}}));
  // The notice turns service 1 at 100 from active into resolved with 60 seconds. It brings time 50
  // twice, and the later row wins, so the duration is 1 and not 2. Four rows brought for service 1
  // leave two.
  EXPECT_EQ(held(outages),
            (std::vector<Outage>{{1, 2, 3, 50, 0, 1}, {1, 2, 3, 100, 0, 60}, {2, 2, 3, 100, 0, 5}}));

  vector<FlagLetter*> marks;
  BaseObject* first = outages->next(nullptr);
  outages->getFlagMarks(first, marks);
  EXPECT_TRUE(marks.empty()) << "resolved outages carry no mark";
  // Makes the outage at time 100 active again, so that one marked and two unmarked rows can be
  // told apart below.
  outages->onRowsChanged(rows({{{1, 2, 3, 100, 1, 0}}}));
  for (BaseObject* o = outages->next(nullptr); o; o = outages->next(o)) {
    auto* r = static_cast<OutageRecord*>(o);
    // The same vector serves each row, so it is emptied first; otherwise a mark from the row
    // before would be counted.
    marks.clear();
    outages->getFlagMarks(o, marks);
    if (r->columns[4] == 1) {
      ASSERT_EQ(marks.size(), 1u);
      // Compares by address, which works because status marks are shared and made once.
      EXPECT_EQ(marks[0], statusFlag(StatusMark::Down));
    } else {
      EXPECT_TRUE(marks.empty());
    }
  }
}

// The rows of a page must come after the last row read, newest first: rows of one time in either
// order of services, each once. A row read already ends the read there; the rows before it stay.
TEST(OutageEnumTest, APageMustGoOnAfterTheLastRowRead) {
  // In "a newer row" the times run 100, 90, 95; 95 is later than 90, so the read stops with two
  // rows held. Where the next page repeats the last row, it is refused at its first row and 80 is
  // not taken. Where it goes on, service 2 at 100 is new at that time and therefore allowed.
  struct Case {
    char const* what;
    std::vector<std::vector<Row>> pages;
    size_t held;
    bool refused;
  } const cases[] = {
      {"services of one time, falling",
       {{{{2, 0, 0, 100, 0, 0}}, {{1, 0, 0, 100, 0, 0}}, {{3, 0, 0, 100, 0, 0}}}},
       3,
       false},
      {"a service twice at one time",
       {{{{1, 0, 0, 100, 0, 0}}, {{2, 0, 0, 100, 0, 0}}, {{1, 0, 0, 100, 0, 0}}}},
       2,
       true},
      {"a newer row", {{{{1, 0, 0, 100, 0, 0}}, {{1, 0, 0, 90, 0, 0}}, {{1, 0, 0, 95, 0, 0}}}}, 2, true},
      {"the next page repeats the last row",
       {{{{1, 0, 0, 100, 0, 0}}, {{1, 0, 0, 90, 0, 0}}}, {{{1, 0, 0, 90, 0, 0}}, {{1, 0, 0, 80, 0, 0}}}},
       2,
       true},
      {"the next page goes on",
       {{{{1, 0, 0, 100, 0, 0}}}, {{{2, 0, 0, 100, 0, 0}}, {{1, 0, 0, 80, 0, 0}}}},
       3,
       false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ref_ptr<OutageEnum> outages = new OutageEnum(AllOutages, 0xFFFFFFFF);
    bool refused = false;
    for (std::vector<Row> const& page : c.pages) {
      ob::bytes bytes;
      for (Row const& r : page) {
        // A page is the plain joining of its rows' bytes, so rows encoded one at a time can be put
        // together to a page of any length.
        for (uint8_t b : rows({r}))
          bytes.push_back(b);
      }
      outages->onRowsFetched(bytes);
      // Kept over the pages of a case, so a refusal counts whichever page it came on.
      refused = refused || !outages->pageError().empty();
    }
    EXPECT_EQ(outages->count(), c.held);
    EXPECT_EQ(refused, c.refused);
  }
}

// A load is told as one reset after its last page and the notices held for it; later notices are
// told row by row.
TEST(OutageEnumTest, ALoadIsToldOnceWhenComplete) {
  ref_ptr<OutageEnum> outages = new OutageEnum(3, 0xFFFFFFFF);
  // Records the kinds of change in the order they are told; the rows themselves are checked
  // through held().
  std::vector<unsigned> heard;
  ref_ptr<IBase> listening =
      outages->subscribe([&heard](unsigned kind, BaseObject*) { heard.push_back(kind); });
  // Two pages arrive, then notices that change service 2, add service 4 and remove service 1, all
  // before the load is complete. Nothing may be told until then, or listeners would see a
  // half-read table.
  outages->onRowsFetched(rows({{{1, 2, 3, 300, 0, 5}}, {{2, 2, 3, 200, 1, 0}}}));
  outages->onRowsFetched(rows({{{3, 2, 3, 100, 0, 5}}}));
  outages->onRowsAdded(rows({{{2, 2, 3, 200, 0, 9}}, {{4, 2, 3, 400, 1, 0}}}));
  outages->onRowsRemoved(rows({{{1, 2, 3, 300, 0, 5}}}));
  EXPECT_TRUE(heard.empty());
  outages->onFetchComplete();
  EXPECT_EQ(heard, (std::vector<unsigned>{enum_change::reset}));
  // Service 1 is gone although a page brought it, and service 2 has the 9 seconds of the notice,
  // so the notices win over the pages.
  EXPECT_EQ(held(outages),
            (std::vector<Outage>{{2, 2, 3, 200, 0, 9}, {3, 2, 3, 100, 0, 5}, {4, 2, 3, 400, 1, 0}}));
  // The load is over now, so the same kinds of notice must each be told. The second one has the
  // key of the row just added, service 5 at 500, and is told as a change.
  heard.clear();
  outages->onRowsAdded(rows({{{5, 2, 3, 500, 1, 0}}}));
  outages->onRowsChanged(rows({{{5, 2, 3, 500, 0, 7}}}));
  outages->onRowsRemoved(rows({{{3, 2, 3, 100, 0, 5}}}));
  EXPECT_EQ(heard, (std::vector<unsigned>{enum_change::added, enum_change::changed, enum_change::removed}));
  listening = nullptr;
}

TEST(OutageEnumTest, DurationOfResolvedAndActiveOutages) {
  struct Case {
    uint32_t status, time, stored, now, duration;
  } const cases[] = {
      {0, 1000, 300, 5000, 300},          // resolved: the stored duration
      {1, 1000, 0, 1600, 600},            // active: its age
      {1, 1000, 0, 1000, 0},              // started this second
      {1, 1000, 0, 999, 0},               // the server clock behind it: 0, not 2^32 - 1
      {1, 0xFFFFFFF0, 0, 5, 0},           // far behind
      {1, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF},  // the largest age
      {2, 1000, 77, 5000, 77},            // any other status is not active
  };
  for (Case const& c : cases) {
    ref_ptr<OutageRecord> r = new OutageRecord;
    // The ids 1, 2 and 3 are filler; the expected duration follows from time, status and stored
    // duration, here in their places in the record.
    uint32_t cols[6] = {1, 2, 3, c.time, c.status, c.stored};
    std::copy(cols, cols + 6, r->columns);
    EXPECT_EQ(outageDuration(r, c.now), c.duration) << c.status << " " << c.time << " " << c.now;
  }
  // A missing record counts as no duration instead of being read.
  EXPECT_EQ(outageDuration(nullptr, 5), 0u);
}

// Runs a client against the test server with a real window. A test usually fills the server's
// table with table(), shows the list with open(), and then reads it through columns(), cells() and
// held().
class OutagesPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(p.start());
    frame_ = createTopWindow(nullptr, "outages", nullptr, 0, 0, true, Point(700, 500));
    ASSERT_TRUE(frame_);
    frame_->getWindow()->setRect(nullptr, Rect(20, 20, 720, 520), 0);
    frame_->getWindow()->show(true);
    // Names of services, devices and maps are looked up in these mirrors, so they must be loaded
    // before a test compares cells; otherwise a cell could still be empty.
    for (AMirror* m : {p.session->getMirror<Service>(), p.session->getMirror<Probe>(),
                       p.session->getMirror<NetworkMap>()}) {
      ASSERT_TRUE(m);
      ASSERT_TRUE(runUntil([m] { return m->isFresh(); }));
    }
  }
  void TearDown() override {
    panel_ = nullptr;
    // GoogleTest calls TearDown even when SetUp failed half way, so the frame may be missing here.
    if (frame_ && frame_->getWindow())
      frame_->getWindow()->destroy();
    // Messages left over from destroying the window are handled while frame_ still holds the
    // frame.
    platform::pumpUntilIdle();
    frame_ = nullptr;
  }
  // Replaces the table's rows.
  void table(std::vector<Outage> const& outages) {
    // Removes the sample's rows first, so a test knows exactly what table 18 holds. An empty list
    // leaves the table empty.
    ASSERT_TRUE(p.peer->control(R"({"op": "rows", "table": 18, "action": "reset"})"));
    // Rows go out in requests of at most 500: 3000 rows take 6 requests, 5200 take 11, the last
    // with 200.
    for (size_t at = 0; at < outages.size(); at += 500) {
      std::string req = R"({"op": "rows", "table": 18, "action": "add", "rows": [)";
      for (size_t i = at; i < std::min(outages.size(), at + 500); ++i) {
        auto [a, b, c, d, e, f] = outages[i];
        // The comma depends on the start of the batch, not on 0, because each request opens its
        // own JSON list.
        req += (i > at ? ", [" : "[") + std::to_string(a) + ", " + std::to_string(b) + ", " +
               std::to_string(c) + ", " + std::to_string(d) + ", " + std::to_string(e) + ", " +
               std::to_string(f) + "]";
      }
      ASSERT_TRUE(p.peer->control(req + "]}"));
    }
  }
  // Puts a new panel in the frame's centre and waits for its first complete read. The pointer
  // returned is owned by panel_ and must not be used after panel_ is replaced or cleared.
  OutagesPanel* open(uint32_t mode, uint32_t id) {
    panel_ = new OutagesPanel(p.session, frame_, nullptr, mode, id);
    frame_->setCenter(panel_);
    frame_->getWindow()->layout();
    EXPECT_TRUE(runUntil([this] { return panel_->outages()->completedFetches() > 0; }));
    platform::pumpUntilIdle();
    return panel_;
  }
  std::vector<std::string> columns() {
    std::vector<std::string> titles;
    LocalEnum<ObjectTableColumn>* all = panel_->objectTable()->columns();
    for (BaseObject* c = all->next(nullptr); c; c = all->next(c))
      titles.push_back(c->name().c_str());
    return titles;
  }
  // The cells of a column, in display order.
  std::vector<std::string> cells(char const* title) {
    std::vector<std::string> out;
    LocalEnum<ObjectTableColumn>* all = panel_->objectTable()->columns();
    // Stays null when no column has the title. The result is then an empty list, which a
    // comparison or a size check turns into a failure.
    IColumnValue* value = nullptr;
    for (BaseObject* c = all->next(nullptr); c; c = all->next(c)) {
      if (c->name() == title)
        value = static_cast<ObjectTableColumn*>(c)->value;
    }
    for (BaseObject* row : shownRows(panel_->table())) {
      // Takes the text from the column's value object, so nothing has to be painted or scrolled
      // into view.
      if (value)
        out.push_back(value->text(row).c_str());
    }
    return out;
  }

  ClientPeer p;
  ref_ptr<TopWindow> frame_;
  ref_ptr<OutagesPanel> panel_;
};

TEST_F(OutagesPanelTest, PagesOfAChangingTableLoseAndDoubleNothing) {
  std::vector<Outage> outages;
  // Times run from 1000000 to 1002999 without repeats. The first page of 2560 rows reaches down to
  // 1000440, which puts 1000050 and 1000100 on the second page, and 1002000 and 1002500 on the
  // first.
  for (uint32_t i = 0; i < 3000; ++i)
    outages.emplace_back(5000 + i % 5, 1100, 1040, 1000000 + i, 0, 10);
  table(outages);
  // Once the first page (the newest 2560 rows) is out: a row that the second page brings too, a
  // row newer than everything, a row of the second page removed, one of the first changed and
  // one of the first removed.
  ASSERT_TRUE(p.peer->control(R"({"op": "after_page", "table": 18, "page": 1, "ops": [)"
                              R"({"action": "add", "rows": [[6001, 1100, 1040, 1000100, 1, 0]]},)"
                              R"({"action": "add", "rows": [[6002, 1100, 1040, 2000000, 1, 0]]},)"
                              R"({"action": "remove", "rows": [[5000, 1100, 1040, 1000050, 0, 10]]},)"
                              R"({"action": "change", "rows": [[5000, 1100, 1040, 1002000, 0, 77]]},)"
                              R"({"action": "remove", "rows": [[5000, 1100, 1040, 1002500, 0, 10]]}]})"));
  // What the table holds after the five operations is worked out here on its own: two rows go, one
  // changes and two come, so there are 3000 again.
  std::vector<Outage> want;
  for (Outage const& o : outages) {
    uint32_t time = std::get<3>(o);
    if (time == 1000050 || time == 1002500)
      continue;
    want.push_back(time == 1002000 ? Outage{5000, 1100, 1040, 1002000, 0, 77} : o);
  }
  want.emplace_back(6001, 1100, 1040, 1000100, 1, 0);
  want.emplace_back(6002, 1100, 1040, 2000000, 1, 0);
  std::sort(want.begin(), want.end());

  OutagesPanel* panel = open(3, 0xFFFFFFFF);
  // The wait in open() is for a completed read; this one makes sure that no fetch is still running
  // before the rows are compared.
  ASSERT_TRUE(runUntil([panel] { return !panel->tableMirror()->fetching(); }));
  platform::pumpUntilIdle();
  EXPECT_EQ(panel->tableMirror()->fetchError(), "");
  EXPECT_EQ(held(panel->outages()), want);
  // Shown newest first.
  std::vector<BaseObject*> shown = shownRows(panel->table());
  ASSERT_EQ(shown.size(), want.size());
  // Starts at the largest value so the first row passes; from then on no row may be newer than the
  // one above it.
  uint32_t before = 0xFFFFFFFF;
  for (BaseObject* row : shown) {
    uint32_t time = static_cast<OutageRecord*>(row)->columns[3];
    EXPECT_LE(time, before);
    before = time;
  }
}

// A server that answers every page with the first one: the second page leaves the cursor where
// it was, and the read ends there with an error instead of asking again for ever.
TEST_F(OutagesPanelTest, APageThatRepeatsEndsTheRead) {
  std::vector<Outage> outages;
  for (uint32_t i = 0; i < 3000; ++i)
    outages.emplace_back(5000 + i % 5, 1100, 1040, 1000000 + i, 0, 10);
  table(outages);
  // Table 18 now answers each fetch with its first page until the fault is taken away at the end
  // of the test.
  ASSERT_TRUE(p.peer->control(R"({"op": "table_fault", "table": 18, "repeat_page": true})"));
  OutagesPanel* panel = open(3, 0xFFFFFFFF);
  ASSERT_TRUE(runUntil([panel] { return !panel->tableMirror()->fetching(); }));
  platform::pumpUntilIdle();
  EXPECT_NE(panel->tableMirror()->fetchError(), "");
  std::string info = p.peer->controlAnswer(R"({"op": "table_info", "table": 18})");
  size_t at = info.find("\"fetches\": ");
  ASSERT_NE(at, std::string::npos) << info;
  // The number starts 11 characters after the match, the length of the searched text, and atoi
  // stops at the first character that is no digit. Two fetches are the first page and the repeated
  // one; a third would mean that the read went on.
  EXPECT_EQ(std::atoi(info.c_str() + at + 11), 2) << info;
  ASSERT_TRUE(p.peer->control(R"({"op": "table_fault", "table": 18})"));
}

// Pages that do not move on in the query's order, and a read longer than a list holds: each read
// ends with an error after a bounded number of fetches, whatever the server would go on
// answering, and holds no row twice.
TEST_F(OutagesPanelTest, PagesThatDoNotMoveOnEndTheRead) {
  // In the first case two pages bring 5120 rows and the third starts at offset 0 again. In the
  // second, the page from offset 1 begins with a row already read, so 2560 stay. In the third, the
  // second page can add just 440 rows before the limit of 3000 is reached.
  struct Case {
    char const* what;
    uint32_t rows;
    char const* fault;  // the table's fault, or none
    uint32_t limit;     // the list's row limit
    int fetches;
    size_t held;
  } const cases[] = {
      // The third page ends in row A again, after the second ended in row B.
      {"pages ending alternately in two rows", 5200, R"("page_offsets": [0, 2560, 0, 2560, 0])",
       OutageEnum::maxRows, 3, 5120},
      {"pages each ending one row later", 3000, R"("page_offsets": [0, 1, 2, 3, 4, 5])", OutageEnum::maxRows,
       2, 2560},
      {"more rows than the list holds", 6000, "", 3000, 2, 3000},
  };
  // Asks the server how often table 18 was fetched; -1 says that the answer had no such field.
  auto fetches = [this] {
    std::string info = p.peer->controlAnswer(R"({"op": "table_info", "table": 18})");
    size_t at = info.find("\"fetches\": ");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 11);
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Outage> outages;
    for (uint32_t i = 0; i < c.rows; ++i)
      outages.emplace_back(5000 + i % 5, 1100, 1040, 1000000 + i, 0, 10);
    table(outages);
    // The comma is added only with a fault to follow it. The last case has none and sends the bare
    // operation, so there the row limit alone ends the read.
    ASSERT_TRUE(p.peer->control(std::string(R"({"op": "table_fault", "table": 18)") + (*c.fault ? ", " : "") +
                                c.fault + "}"));
    // The server's count runs on over the cases, so each case measures the difference.
    int before = fetches();
    ref_ptr<OutageEnum> list = new OutageEnum(AllOutages, 0xFFFFFFFF);
    // The limit must be set before the mirror is made in the next line, because the mirror starts
    // to read the table on its own.
    list->setRowLimit(c.limit);
    ref_ptr<DBMirror> mirror = new DBMirror(p.session, 18, list);
    ASSERT_TRUE(runUntil([&] { return list->completedFetches() > 0; }));
    EXPECT_NE(mirror->fetchError(), "");
    EXPECT_EQ(fetches() - before, c.fetches);
    std::vector<Outage> got = held(list);
    EXPECT_EQ(got.size(), c.held);
    // Service and time form the key of an outage, so a set of these pairs is smaller than the list
    // as soon as one row is held twice.
    std::set<std::pair<uint32_t, uint32_t>> keys;
    for (Outage const& o : got)
      keys.emplace(std::get<0>(o), std::get<3>(o));
    EXPECT_EQ(keys.size(), got.size()) << "a row held twice";
    mirror = nullptr;
    ASSERT_TRUE(p.peer->control(R"({"op": "table_fault", "table": 18})"));
  }
}

TEST_F(OutagesPanelTest, FiltersAndColumnsFollowTheMode) {
  // These cases use the sample's own rows. A column is left out where the mode fixes its value:
  // one service needs neither "Device" nor "Service", one device needs no "Device", while a map or
  // the whole table needs both.
  struct Case {
    uint32_t mode, id;
    uint32_t filters;
    std::vector<std::string> columns;
    size_t rows;
  } const cases[] = {
      {0, 1201, 1, {"Flag", "Status", "Time", "Duration"}, 1},
      {1, 1100, 2, {"Flag", "Status", "Time", "Duration", "Service"}, 1},
      {2, 1040, 3, {"Flag", "Status", "Time", "Duration", "Device", "Service"}, 3},
      {3, 0xFFFFFFFF, 3, {"Flag", "Status", "Time", "Duration", "Device", "Service"}, 3},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mode);
    open(c.mode, c.id);
    EXPECT_EQ(panel_->objectTable()->filterCount(), c.filters);
    EXPECT_EQ(columns(), c.columns);
    EXPECT_EQ(shownRows(panel_->table()).size(), c.rows);
    // The frame and panel_ both let go of the panel, and its last messages are handled, before the
    // next mode opens a new one.
    frame_->setCenter(nullptr);
    panel_ = nullptr;
    platform::pumpUntilIdle();
  }
}

TEST_F(OutagesPanelTest, RemoveResolvedOfADeviceKeepsItsActiveOutages) {
  // One resolved and one active outage for device 1100, and a resolved one for 1101 that the
  // removal must not touch.
  table({{1, 1100, 1040, 100, 0, 5}, {2, 1100, 1040, 200, 1, 0}, {3, 1101, 1040, 300, 0, 7}});
  OutagesPanel* panel = open(1, 1100);
  ASSERT_EQ(panel->outages()->count(), 2u);
  panel->removeResolved();
  // The removal goes over the server, so the list gets shorter some time after the call.
  ASSERT_TRUE(runUntil([panel] { return panel->outages()->count() == 1; }));
  EXPECT_EQ(held(panel->outages()), (std::vector<Outage>{{2, 1100, 1040, 200, 1, 0}}));
  // The server must have two rows left, the active one of 1100 and the resolved one of 1101. The
  // panel cannot show the second, as it lists device 1100 alone.
  EXPECT_NE(p.peer->controlAnswer(R"({"op": "table_info", "table": 18})").find("\"rows\": 2"),
            std::string::npos);
}

TEST_F(OutagesPanelTest, CellsOfTheSampleAndOfUnknownIds) {
  // The last row names a service and a device that no mirror holds. By time it is shown in the
  // middle, so its cells are the second ones below and must be empty.
  table({{1200, 1100, 1040, 1700000000, 0, 300},
         {1202, 1102, 1040, 1700001200, 1, 0},
         {9999, 9998, 1040, 1700000600, 0, 42}});
  open(3, 0xFFFFFFFF);
  EXPECT_EQ(cells("Status"), (std::vector<std::string>{"active", "resolved", "resolved"}));
  EXPECT_EQ(cells("Device"), (std::vector<std::string>{"ap-1", "", "gw"}));
  EXPECT_EQ(cells("Service"), (std::vector<std::string>{"ping", "", "ping"}));
  std::vector<std::string> durations = cells("Duration");
  // The first duration belongs to the active outage and grows with the clock, so just the two
  // resolved ones are compared.
  ASSERT_EQ(durations.size(), 3u);
  EXPECT_EQ(durations[1], formatTimeInterval(42, 1).c_str());
  EXPECT_EQ(durations[2], formatTimeInterval(300, 1).c_str());
}

// "Service Settings" on a row, and activating it, open the row's service through the opener.
TEST_F(OutagesPanelTest, ARowOpensItsServiceSettings) {
  table({{1200, 1100, 1040, 1700000000, 0, 300}, {1201, 1101, 1040, 1700000600, 1, 0}});
  // Not named again below, but it must stay alive while the events are fired, since the panel's
  // requests are carried out through it.
  ref_ptr<Opener> opener = new Opener(p.session, p.manager);
  std::vector<uint32_t> opened;
  // Puts a recorder in place of the service settings: it notes the id of the object to be opened
  // and returns nothing, so no window appears.
  registerSettingsWindow("Service", [&opened](IWindow*, Session*, IBase*, ObjectArray* objects) {
    opened.push_back(objects->at(0)->getId());
    return ref_ptr<IBase>();
  });
  open(3, 0xFFFFFFFF);
  // Newest first, so shown[0] is the outage of service 1201 and shown[1] that of 1200.
  std::vector<BaseObject*> shown = shownRows(panel_->table());
  ASSERT_EQ(shown.size(), 2u);
  ref_ptr<Menu> menu = createPopupMenu();
  TableMenuEvent fill(menu, shown[0], 0);
  panel_->table()->contextMenuEvent()->fire(&fill);
  bool offered = false;
  for (int i = 0; i < GetMenuItemCount(menu->getHandle()); ++i)
    offered |= itemIdOfCommand(GetMenuItemID(menu->getHandle(), i)) == OutagesPanel::serviceSettingsItem;
  EXPECT_TRUE(offered);
  // The menu choice names its row by id, while the activation below passes the row object itself.
  // Both ways must lead to the service of that row.
  MenuEvent choice(OutagesPanel::serviceSettingsItem, 0, int(shown[0]->getId()));
  panel_->table()->menuCommandEvent()->fire(&choice);
  TableEvent activate(shown[1], 0, 0);
  panel_->table()->activateEvent()->fire(&activate);
  // Opening may finish after the events have been fired, so the test waits for both ids before it
  // compares their order.
  ASSERT_TRUE(runUntil([&opened] { return opened.size() == 2; }));
  EXPECT_EQ(opened, (std::vector<uint32_t>{1201, 1200}));
  // The recorder refers to a local of this test and must not stay in the registry after it.
  registerSettingsWindow("Service", SettingsWindowFactory());
}

// Lets an independent CSV reader judge the export and returns what the script prints. The option
// -B keeps Python from writing bytecode files, and both paths are quoted for the shell.
std::string pythonCsv(std::string const& path) {
  std::string command = "python3 -B " + testing_shell::shellWord(ZORV_TEST_DATA "/read_csv.py") + " " +
                        testing_shell::shellWord(path);
  std::string out;
  // If the command cannot be started the result is empty, which the caller's comparison reports as
  // a failure.
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    // Reads until nothing more comes, so output longer than the buffer is put together from
    // several blocks.
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
      out.append(buffer, n);
    pclose(p);
  }
  return out;
}

TEST_F(OutagesPanelTest, CsvExportHoldsTheStoresRowsNewestFirst) {
  table({{1200, 1100, 1040, 1700000000, 0, 300},
         {1201, 1101, 1040, 1700000600, 0, 300},
         {1202, 1102, 1040, 1700001200, 1, 0}});
  open(3, 0xFFFFFFFF);
  // mkdtemp writes the final name over the X characters, so this has to be an array that can be
  // changed and not a string constant.
  char dir[] = "/tmp/outagecsvXXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::string path = std::string(dir) + "/outages.csv";
  panel_->objectTable()->writeCsv(string(path.c_str()));
  std::string rowsRead = pythonCsv(path);
  // Times and durations are taken from the table's cells, so the file is held against what the
  // panel shows and no text format is repeated here.
  std::vector<std::string> times = cells("Time");
  std::vector<std::string> durations = cells("Duration");
  ASSERT_EQ(times.size(), 3u);
  // The text must match to the last character. The header row comes first, and "Flag" has its own
  // column in the file although its cells are empty.
  std::string want = "[[\"Flag\", \"Status\", \"Time\", \"Duration\", \"Device\", \"Service\"], ";
  // Newest first, the reverse of the order in which the rows were stored: 1102 is ap-1, 1101 is
  // core-switch and 1100 is gw.
  char const* devices[] = {"ap-1", "core-switch", "gw"};
  char const* statuses[] = {"active", "resolved", "resolved"};
  for (int i = 0; i < 3; ++i) {
    want += std::string(i ? ", " : "") + "[\"\", \"" + statuses[i] + "\", \"" + times[i] + "\", \"" +
            durations[i] + "\", \"" + devices[i] + "\", \"ping\"]";
  }
  want += "]";
  EXPECT_EQ(rowsRead, want);
  // The file goes before its directory, because rmdir removes empty directories alone.
  unlink(path.c_str());
  rmdir(dir);
}

}  // namespace outagespaneltest
