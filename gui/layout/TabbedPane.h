// TabbedPane: one of several pages under a row of owner-drawn tabs. When the tabs do not fit,
// the row scrolls to keep the current tab in sight and ends with a "..." button that opens a menu
// of every tab. The current tab and each page's own state are saved ("tab-active",
// "tab-<name>"); Ctrl+Tab and Ctrl+Shift+Tab switch tabs through ITabCycle.
#pragma once

#include "base/Dependee.h"
#include "gui/layout/PagedPane.h"
#include "gui/window/FocusInterfaces.h"
#include "gui/window/Persistent.h"
#include "runtime/Vector.h"

class MenuEvent;

struct TabEntry {
  string name;
  ref_ptr<IBase> page;
  bool visible = true;
  bool available = true;
  // In the row only when both hold.
  bool isShown() const { return visible && available; }
};

class TabbedPane : public PagedPane, public IPersistent, public ITabCycle {
 public:
  TabbedPane() : changed_(new Dependee) {}
  void addRef() override { PagedPane::addRef(); }
  void release() override { PagedPane::release(); }
  // 1 the window, 23 ITabCycle.
  void* getInterface(uint32_t id) override;

  // The first tab added is selected; later pages are hidden.
  void addTab(string const& name, IBase* page) override;
  // The next (previous) tab that is shown, wrapping around; none qualifying leaves no tab
  // current (the page that was shown stays).
  void selectNext(bool forward) override;
  // Nothing for an index out of range or an unavailable tab. Fires no event.
  void select(int index) override;
  void setTabAvailable(int index, bool on) override;
  int getCurrentIndex() const override { return current_; }
  int getTabCount() const override { return int(tabs_.size()); }
  void setTabVisible(int index, bool on) override;
  void removeAllTabs() override;
  IDependee* changeEvent() override { return changed_.get(); }
  void layout() override;
  Point getPreferredSize(int widthHint, int heightHint) override;
  void load(OldMessage const& message) override;
  void save(OldMessage& message) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // A "..." menu still waiting is cancelled with the window.
  void onDestroy() override { menuRequest_ = nullptr; }
  void nextTab(bool forward) override { selectNext(forward); }

  // A choice of the "..." menu: item id - 1 is the tab; 0 (dismissed) does nothing.
  void onTabMenu(int itemId);
  // The row's rectangles (computed when needed): one per tab, then the "..." button while the
  // tabs overflow. Tabs outside firstVisible()..lastVisible() are not drawn.
  vector<Rect> const& tabRects();
  int firstVisible() {
    tabRects();
    return first_;
  }
  int lastVisible() {
    tabRects();
    return last_;
  }
  // The tab under the client point, the tab count for the "..." button, or -1.
  int hitTestTab(Point clientPoint);
  // The menu the "..." button shows: (item id, text, checked) of each shown tab.
  struct MenuEntry {
    int itemId;
    string text;
    bool checked;
  };
  vector<MenuEntry> tabMenuEntries() const;

  bool create(IBase* parent);

 protected:
  ~TabbedPane() override = default;

 private:
  // The rectangles of every tab and, last, of the "..." button, before any scrolling.
  vector<Rect> computeTabRects();
  // The bottom of the tab row.
  int rowBottom();
  void dropRects() { rects_.clear(); }
  void repaint();
  void onPaint();
  void onButtonDown(Point p);
  void onButtonUp(Point p);
  // The "..." button's menu of the shown tabs at the button's bottom-left corner.
  void openTabMenu();
  void onMenuEvent(MenuEvent* event);
  IWindow* pageWindow(int index) const;

  vector<TabEntry> tabs_;
  vector<Rect> rects_;
  int first_ = 0;
  int last_ = 0;
  int current_ = -1;
  int pressed_ = -1;
  ref_ptr<Dependee> changed_;
  // The pending "..." menu: replaced by the next one, dropped (cancelled) with the pane.
  ref_ptr<IBase> menuRequest_;
  ref_ptr<PersistentDependence> registration_;
  // A tab name too long for a key is reported once per pane.
  bool reportedLongName_ = false;
};

// A shown TabbedPane inside the parent, registered for persistence; null when its window cannot
// be made.
[[nodiscard]] TabbedPane* createTabbedPane(IBase* parent);
