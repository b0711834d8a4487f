// StatusBar: the painted strip at the bottom of the main, object and tool windows. A row of
// sunken fields addressed by caller-chosen ids, each showing a text or a progress bar with a text
// over it; widths are counted in characters and the last field reaches the right edge. A text
// that does not fit is cut with "..." and shown whole in a tooltip.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "gui/window/IWindowHandler.h"
#include "gui/window/Window.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

struct StatusBarItem {
  int id = 0;
  bool progress = false;
  string text;
  Color textColor;
  uint32_t maximum = 0;
  uint32_t value = 0;
  // The field is this many widths of "W", plus 4 pixels, wide.
  int widthInChars = 6;
  // Told of double clicks on the field; may be null.
  ref_ptr<EventListener> listener;
};

class StatusBar : public RefCountedAs<IWindowHandler> {
 public:
  void* getInterface(uint32_t id) override;

  // Operations naming an id that no field has do nothing (and repaint nothing).
  // A field with the id is removed first: the new one goes to the end.
  virtual void addItem(int id);
  virtual void addProgressItem(int id, uint32_t maximum);
  virtual void removeItem(int id);
  virtual void clear();
  virtual int getWidthInChars();
  virtual void setText(int id, string const& text);
  virtual void setValue(int id, uint32_t value);
  virtual void setTextColor(int id, Color color);
  virtual void setWidth(int id, int widthInChars);
  virtual void setListener(int id, EventListener* listener);
  // Clears the field's listener when it is this one.
  virtual void removeListener(int id, EventListener* listener);
  Point getPreferredSize(int widthHint, int heightHint) override;
  IWindow* getTooltip(Point clientPoint) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // The id of the field under the client point, or -1 (gaps and the room past the last field's
  // width included).
  int itemAt(Point clientPoint);
  // The field's rectangle as painted, in client coordinates; empty for an unknown id.
  Rect itemRect(int id);
  // The width of the progress fill: the value (held to the maximum) share of the width.
  static int progressWidth(int width, uint32_t value, uint32_t maximum);
  Window* getWindow() const { return window_; }
  bool create(IBase* parent);

 protected:
  ~StatusBar() override = default;

 private:
  StatusBarItem* find(int id);
  void repaint();
  // Stores the value in the field's member and repaints; an unknown id or an unchanged value
  // does nothing.
  template <class T, class V>
  void setField(int id, T StatusBarItem::*member, V const& value) {
    StatusBarItem* item = find(id);
    if (!item || item->*member == value)
      return;
    item->*member = value;
    repaint();
  }
  // The width of "W" and of the text in the default font.
  int charWidth();
  // The painted rectangles, one per field.
  vector<Rect> itemRects(int charWidth) const;
  void onPaint();

  vector<StatusBarItem> items_;
  ref_ptr<Window> window_;
};

// A new status bar held by its window, or null when the window cannot be made.
[[nodiscard]] StatusBar* createStatusBar(IBase* parent);
