// The drawer panes: minimum sizes, styles, the focus on a click, the arrow cursor, repaints on
// every change of the list or the drawer, and the pointer passed to a chart drawer.
#include <gtest/gtest.h>

#include "ControlBench.h"
#include "common/filter/ObjectFilter.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/DefaultConvertors.h"
#include "common/object/TypeRegistry.h"
#include "drawing/chart/LineChartDrawer.h"
#include "gui/chart/DrawerPanes.h"
#include "platform/WinInput.h"
#include "platform/WinResource.h"

namespace drawer_panes_test {

// Builds pie, bar and chart panes under the bench's frame window and judges them by native window
// state: style bits, the pending update region, the focus and the cursor. Changes travel from a
// list or a chart drawer to the pane, which marks its window for repainting, so each repaint check
// first needs a window with nothing pending. Mouse messages are sent straight to the pane's window
// and take the opposite path, into the focus or the drawer.
class DrawerPanesTest : public guitest::ControlTest {};

// GetUpdateRect returns nonzero while an update region is pending. Asking does not validate the
// region, so a check leaves the state as it was; the rectangle itself is not used.
bool needsPaint(HWND hwnd) {
  RECT r{};
  return GetUpdateRect(hwnd, &r, FALSE);
}

TEST_F(DrawerPanesTest, MinimumSizesAndStyles) {
  ref_ptr<PiePane> pie = new PiePane(nullptr, frame->window);
  ref_ptr<BarPane> bars = new BarPane(nullptr, frame->window);
  ref_ptr<LineChartDrawer> chart = new LineChartDrawer(nullptr);
  ref_ptr<DrawerPane> plain = new DrawerPane(frame->window, chart);
  EXPECT_EQ(pie->getPreferredSize(0, 0), (Point{100, 70}));
  // Each dimension is raised to its minimum separately: the width 50 becomes 100, while the height
  // 300 is kept.
  EXPECT_EQ(pie->getPreferredSize(50, 300), (Point{100, 300}));
  EXPECT_EQ(bars->getPreferredSize(10, 10), (Point{100, 70}));
  EXPECT_EQ(plain->getPreferredSize(0, 0), (Point{100, 100}));
  EXPECT_EQ(plain->getPreferredSize(500, 20), (Point{500, 100}));
  DWORD const pieStyle = pie->getWindow()->getStyle(), barStyle = bars->getWindow()->getStyle();
  EXPECT_TRUE(pieStyle & WS_CLIPCHILDREN);
  // The pie pane is no tab stop, yet a click still gives it the focus, as the next test shows.
  EXPECT_FALSE(pieStyle & WS_TABSTOP);
  EXPECT_TRUE(barStyle & WS_CLIPCHILDREN);
  EXPECT_TRUE(barStyle & WS_TABSTOP);
  EXPECT_TRUE(plain->getWindow()->getStyle() & WS_VISIBLE);
}

TEST_F(DrawerPanesTest, ListChangesRepaintAndAClickTakesTheFocus) {
  registerObjectTypes();
  ref_ptr<LocalEnum<HistoryAction>> list = new LocalEnum<HistoryAction>;
  ref_ptr<PiePane> pie = new PiePane(nullptr, frame->window);
  place(pie->getWindow(), Rect(0, 0, 200, 150));
  pie->drawer()->setSource(list);
  pie->drawer()->setFields(memberAccess<&HistoryAction::status>(), &BaseObject::nameMember,
                           defaultConvertor(1004));
  // Baseline with the empty list attached: the pending paint found later can then come only from
  // the add.
  EXPECT_FALSE(needsPaint(pie->getHandle()));
  ref_ptr<HistoryAction> o = new HistoryAction;
  o->setName("a");
  o->status = 5;
  ASSERT_TRUE(list->add(o.get()));
  EXPECT_TRUE(needsPaint(pie->getHandle()));
  settle();
  EXPECT_FALSE(needsPaint(pie->getHandle()));
  EXPECT_EQ(pie->drawer()->slices().size(), 1u);
  pie->getWindow()->sendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(GetFocus(), pie->getHandle());
  // Clearing the cursor first proves that the mouse move sets the arrow.
  SetCursor(nullptr);
  pie->getWindow()->sendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
  // A pane released while its list lives: the list's changes reach no window.
  pie->getWindow()->destroy();
  pie = nullptr;
  o = new HistoryAction;
  o->setName("b");
  ASSERT_TRUE(list->add(o.get()));
}

TEST_F(DrawerPanesTest, DrawerPaneRepaintsOnChangesAndPassesThePointer) {
  ref_ptr<LineChartDrawer> chart = new LineChartDrawer(nullptr);
  ref_ptr<DrawerPane> pane = new DrawerPane(frame->window, chart);
  place(pane->getWindow(), Rect(0, 0, 200, 150));
  EXPECT_FALSE(needsPaint(pane->getHandle()));
  chart->setLegendPosition(legend_position::top);
  EXPECT_TRUE(needsPaint(pane->getHandle()));
  pane->getWindow()->sendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(17, 23));
  // The coordinates reach the drawer unchanged, in the window's own client pixels.
  EXPECT_EQ(chart->cursor(), (Point{17, 23}));
  // Clicks and keys are swallowed: no focus moves to the pane.
  HWND before = GetFocus();
  pane->getWindow()->sendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(GetFocus(), before);
}

}  // namespace drawer_panes_test
