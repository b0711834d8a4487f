// The panes that show the pie and bar drawers in a window: each is a child canvas that owns its
// drawer, paints it at the client size, repaints on every change of the drawer's list, takes the
// focus on a left click and keeps the arrow cursor. At least 100 x 70. DrawerPane shows any
// drawer, repainting when the drawer fires its changed event and passing the pointer to a chart
// drawer; at least 100 x 100. GUI thread only.
#pragma once

#include "base/MemberListener.h"
#include "base/Subscription.h"
#include "drawing/Drawer.h"
#include "drawing/chart/BarDrawer.h"
#include "drawing/chart/PieDrawer.h"
#include "gui/control/Control.h"

class Session;

class DrawerPane final : public Control {
 public:
  DrawerPane(IBase* parent, Drawer* drawer);

  Drawer* drawer() const { return drawer_; }
  Point getPreferredSize(int widthHint, int heightHint) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  ~DrawerPane() override;
  void onChanged(IEvent*);

  ref_ptr<Drawer> drawer_;
  ref_ptr<Subscription> changed_;
};

// A drawer whose list changes repaint a window: the pane's part of PiePane and BarPane.
template <class D>
class WindowDrawer final : public D {
 public:
  explicit WindowDrawer(Session* session) : D(session) {}
  void onChange() override {
    if (window)
      window->invalidate(false);
  }
  ChartLook look() override { return fixedLook ? *fixedLook : D::look(); }
  // The pane's window while it lives (not counted: the pane clears it before letting go).
  IWindow* window = nullptr;
  // A look to draw with instead of the session's (a pane shown without a server); not owned.
  ChartLook const* fixedLook = nullptr;

 private:
  ~WindowDrawer() override = default;
};

// The shared part of the pie and bar panes.
template <class D>
class ListDrawerPane : public Control {
 public:
  static constexpr int minimumWidth = 100, minimumHeight = 70;

  WindowDrawer<D>* drawer() const { return drawer_; }
  Point getPreferredSize(int widthHint, int heightHint) override {
    return Point{widthHint > minimumWidth ? widthHint : minimumWidth,
                 heightHint > minimumHeight ? heightHint : minimumHeight};
  }
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void onDestroy() override { drawer_->window = nullptr; }

 protected:
  ListDrawerPane(Session* session, IBase* parent, DWORD extraStyle);
  ~ListDrawerPane() override { drawer_->window = nullptr; }

  ref_ptr<WindowDrawer<D>> drawer_;
  HCURSOR arrow_;
};

class PiePane final : public ListDrawerPane<PieDrawer> {
 public:
  PiePane(Session* session, IBase* parent) : ListDrawerPane(session, parent, 0) {}
  // Room for the legend beside a pie of the full radius the drawing allows (the minimum alone
  // left a dot of a pie and broke the caption into syllables), never less than the minimum.
  Point getPreferredSize(int widthHint, int heightHint) override;

 private:
  ~PiePane() override = default;
};

class BarPane final : public ListDrawerPane<BarDrawer> {
 public:
  BarPane(Session* session, IBase* parent) : ListDrawerPane(session, parent, WS_TABSTOP) {}

 private:
  ~BarPane() override = default;
};

// The window-drawing of a drawer at the window's client size.
void paintDrawerInto(IWindow* window, Drawer* drawer);
