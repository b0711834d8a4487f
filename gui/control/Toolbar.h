// Toolbar: the program's button bar, an owner-drawn canvas with a leading group of items packed
// from the start and a trailing group packed from the end. A dialog's Ok and Cancel are toolbar
// items: the bar can name a default item (Enter) and a cancel item (Escape), and Tab moves the
// keyboard focus through its items one by one. A click fires the item's event with a
// ToolbarEvent that says where a drop-down menu should open.
#pragma once

#include <cstdint>

#include "base/Dependee.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "gui/draw/Icon.h"
#include "gui/window/FocusInterfaces.h"
#include "gui/window/IWindowHandler.h"
#include "gui/window/Window.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class DC;
class Pen;

struct ToolbarItem {
  int id = 0;
  ref_ptr<Icon> icon;
  ref_ptr<Icon> disabledIcon;
  string text;
  string tooltip;
  // 0 = automatic; the item's length in a vertical toolbar.
  int extent = 0;
  int textWidth = 0;
  bool enabled = true;
  bool checked = false;
  bool visible = true;
  bool dropDown = false;
  ref_ptr<Dependee> event;

  // Enabled, visible and showing something: it can be pressed and focused.
  bool isActive() const { return enabled && visible && (icon || !text.empty()); }
  bool isSpacer() const { return !icon && text.empty(); }
};

class Toolbar;

// What an item's event carries: the bar, the item and the screen point below the item where a
// drop-down menu opens.
class ToolbarEvent : public IEvent {
 public:
  ToolbarEvent(Toolbar* toolbar, int itemId, Point point)
      : toolbar_(toolbar), itemId_(itemId), point_(point) {}
  Toolbar* getToolbar() const { return toolbar_; }
  int getItemId() const { return itemId_; }
  Point getPoint() const { return point_; }

 private:
  Toolbar* toolbar_;
  int itemId_;
  Point point_;
};

class Toolbar : public RefCountedAs<IWindowHandler>, public IDialogButtons, public IFocusDelegate {
 public:
  explicit Toolbar(bool vertical) : vertical_(vertical) {}
  void addRef() override { RefCountedAs<IWindowHandler>::addRef(); }
  void release() override { RefCountedAs<IWindowHandler>::release(); }
  // 1 the window, 22 IDialogButtons, 24 IFocusDelegate.
  void* getInterface(uint32_t id) override;

  // Every item operation does nothing for an id that no item has.
  virtual void setDefaultItem(int id);
  virtual void setCancelItem(int id);
  virtual void setMargins(int left, int top, int right, int bottom);
  // Items of a group stay in ascending id order.
  virtual void addItem(int id, string const& text, Icon* icon, Icon* disabledIcon, string const& tooltip);
  virtual void addTrailingItem(int id, string const& text, Icon* icon, Icon* disabledIcon,
                               string const& tooltip);
  virtual void addIconItem(int id, string const& tooltip, Icon* icon, Icon* disabledIcon);
  virtual void addTrailingIconItem(int id, string const& tooltip, Icon* icon, Icon* disabledIcon);
  virtual void addSpacer(int id);
  virtual void addTrailingSpacer(int id);
  virtual void setItemEnabled(int id, bool on);
  virtual void setItemChecked(int id, bool on);
  virtual void removeItem(int id);
  virtual void setItemVisible(int id, bool on);
  virtual void setItemDropDown(int id, bool on);
  virtual void setItemText(int id, string const& text);
  virtual void setItemIcons(int id, Icon* icon, Icon* disabledIcon);
  virtual void setItemTooltip(int id, string const& text);
  virtual void setItemExtent(int id, int extent);
  // Fires an enabled item's event with the point below its left edge.
  virtual void click(int id);
  // The item's event; the shared never-firing source when no item has the id.
  virtual IDependee* itemEvent(int id);
  bool hasDefault() override { return defaultId_ != -1; }
  bool hasCancel() override { return cancelId_ != -1; }
  void pressDefault() override { click(defaultId_); }
  void pressCancel() override { click(cancelId_); }
  // The next or previous active item takes the keyboard focus, without wrapping; false when no
  // item is focused afterwards, so that Tab leaves the bar after its last item.
  bool moveFocus(bool forward) override;
  IWindow* getTooltip(Point clientPoint) override;
  // The program-wide arrow icon and pens, made again after a system colour change.
  static void createSharedResources();
  void onSysColorChange() override { createSharedResources(); }
  Point getPreferredSize(int widthHint, int heightHint) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  Window* getWindow() const { return window_; }
  // The item's rectangle in client coordinates; empty when no visible item has the id.
  Rect itemRect(int id);
  // The screen point where a drop-down menu of the item opens for a press at the client point.
  Point popupPoint(int id, Point clientPoint);
  // The id of the item under the client point, or -1.
  int itemIdAt(Point clientPoint);
  int getFocusedId() const { return focused_; }
  // The item of the id (its state for owners and tests), or null.
  ToolbarItem const* getItem(int id) { return findItem(id); }
  bool create(IBase* parent);

  // The item's length along the bar, for a text width measured with the default font.
  static int itemWidth(ToolbarItem const& item);
  static int itemExtent(ToolbarItem const& item);

 protected:
  ~Toolbar() override = default;

 private:
  ToolbarItem* findItem(int id);
  // Stores the value in the item's member and repaints; an unknown id or an unchanged value
  // does nothing. True when the value changed.
  template <class T, class V>
  bool setField(int id, T ToolbarItem::*member, V const& value) {
    ToolbarItem* item = findItem(id);
    if (!item || item->*member == value)
      return false;
    item->*member = value;
    repaint();
    return true;
  }
  // The item's index, or -1.
  int indexOf(int id) const;
  void insert(int id, string const& text, Icon* icon, Icon* disabledIcon, string const& tooltip,
              bool leading);
  void measureTexts();
  Rect innerRect() const;
  // Every item's rectangle (empty for the invisible ones), in item order.
  vector<Rect> itemRects() const;
  int hitTest(Point clientPoint) const;
  int itemState(ToolbarItem const& item) const;
  void paintItem(DC* dc, Rect const& r, ToolbarItem const& item, int state, bool focused);
  void onPaint();
  void fire(int id, Point screenPoint);
  void repaint();
  int nextActive(int from, bool forward) const;

  bool vertical_;
  int marginLeft_ = 2;
  int marginTop_ = 2;
  int marginRight_ = 2;
  int marginBottom_ = 2;
  vector<ToolbarItem> items_;
  int leadingCount_ = 0;
  // Ids rather than pointers: items move when others are added or removed. -1 for none.
  int pressed_ = -1;
  int focused_ = -1;
  int defaultId_ = -1;
  int cancelId_ = -1;
  bool textWidthsValid_ = true;
  ref_ptr<Window> window_;
};

// A new toolbar held by its window, or null when the window cannot be made.
[[nodiscard]] Toolbar* createToolbar(IBase* parent, bool vertical);
