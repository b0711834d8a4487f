// TerminalView: the widget that shows a TerminalScreen in a child canvas with a vertical scroll
// bar. It paints the cells in runs of one look, the cursor and the mouse selection; scrolls back
// through the history (held where the user put it while output arrives); copies cells to and
// pastes text from the clipboard; turns keys into the byte sequences a VT102-style host expects;
// tells its owner after every layout, when the rows and columns may have changed; and rings the
// bell the screen asks for, asynchronously and at most once per 200 ms.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "base/Function.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "gui/draw/Brush.h"
#include "gui/draw/Font.h"
#include "gui/terminal/TerminalScreen.h"
#include "gui/window/IWindowHandler.h"
#include "gui/window/Window.h"
#include "runtime/String.h"

class DC;
class MenuEvent;

// The 16-entry text palette; an index outside 0-15 gives black.
[[nodiscard]] Color terminalColor(int index);
// Backgrounds: the palette for 0-7, the cursor colour for 14, the window colour for 15; any other
// index is logged and gives black.
[[nodiscard]] Color terminalBackground(int index);

class TerminalView : public RefCountedAs<IWindowHandler> {
 public:
  // The private message that rings a bell asked for earlier (posted, so a BEL never blocks).
  static constexpr UINT bellMessage = WM_USER + 0x141;
  // The least time between two bells.
  static constexpr uint32_t bellIntervalMs = 200;
  static constexpr int copySelectionId = 1;
  static constexpr int copyScreenId = 2;
  static constexpr int copyAllId = 3;
  static constexpr int separatorId = 4;
  static constexpr int pasteId = 5;

  explicit TerminalView(IWindow* parent);
  void* getInterface(uint32_t id) override;

  // Typed keys, pastes and the screen's replies reach the listener as a ValueEvent<string>.
  virtual void setOutputListener(EventListener* listener);
  // Told with a null event after every layout.
  virtual void setResizeListener(EventListener* listener);
  virtual void write(string const& bytes);
  virtual int getColumns() const;
  virtual int getRows() const;

  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void layout() override;
  Point getPreferredSize(int widthHint, int heightHint) override;

  Window* getWindow() const { return window_; }
  TerminalScreen* getScreen() const { return screen_; }
  int cellWidth() const { return cellWidth_; }
  int cellHeight() const { return cellHeight_; }
  // The absolute row shown at the top (0 while the scroll bar is disabled).
  int scrollPosition() const;
  bool scrollHold() const { return scrollHold_; }
  // The half-open selection, in (column, absolute row).
  Point selectionStart() const { return selStart_; }
  Point selectionEnd() const { return selEnd_; }

  // The cell under a client point: (column, absolute row).
  Point cellAt(Point p) const;
  // Moves the view by n lines, kept within the history.
  void scrollBy(int n);
  // Puts the cells from start up to end (half-open) on the clipboard as Unicode text, each row
  // that is left before the end, or ends before the end column, closed by CR LF.
  void copyRange(Point start, Point end);
  // The commands of the context menu: 1 copy, 2 copy screen, 3 copy all, 5 paste.
  void onMenuCommand(int id);
  // What the context menu enables: "Copy" with a selection, "Paste" with text on the clipboard.
  bool canCopy() const { return selStart_ != selEnd_; }
  bool canPaste() const;
  // Sends the clipboard's text as it is, line ends included. An owner that wants text with a
  // line break confirmed first turns the setting on and sets an asker; with the setting on and
  // no asker such text is not sent.
  void paste();
  void setConfirmMultiLinePaste(bool on) { confirmMultiLinePaste_ = on; }
  void setPasteAsker(function<bool(string const&)> asker) { pasteAsker_ = std::move(asker); }

 protected:
  ~TerminalView() override;

 private:
  void onScreenChanged(IEvent*);
  // A right click inside the view: the menu of copies and paste at the cursor.
  void onContextMenu(Point p);
  void onMenuChoice(MenuEvent* event);
  void onBell();
  void ringBell();
  Font* fontFor(int rendition);
  Brush* brushFor(int index);
  bool measure(DC* dc, int* width, int* height);
  void updateScrollBar();
  void scrollToEnd();
  void onPaint();
  void paintRow(DC* dc, int viewRow, int absoluteRow, int firstColumn, Rect const& box, Point cursor);
  void onVScroll(int code);
  void onMouseWheel(int delta);
  void onLButtonDown(Point p);
  void onMouseMove(Point p, WPARAM keys);
  void invalidateSelectionRows(Point a, Point b);
  bool onKeyDown(int key);
  bool onSysKeyDown(int key);
  void onChar(WPARAM code, LPARAM lParam);
  LRESULT onGetDlgCode(MSG const* msg) const;
  void backToLive();
  bool isSelected(Point cell) const { return !(cell < selStart_) && cell < selEnd_; }

  ref_ptr<TerminalScreen> screen_;
  ref_ptr<Window> window_;
  ref_ptr<Font> fonts_[3];
  ref_ptr<Brush> brushes_[16];
  int cellWidth_ = 8;
  int cellHeight_ = 16;
  Point selStart_;
  Point selEnd_;
  Point anchor_;
  Point dragPoint_;
  bool selecting_ = false;
  bool scrollHold_ = false;
  // Inside write: screen changes are gathered and followed once at its end.
  bool writing_ = false;
  bool scrolledInWrite_ = false;
  int wheelDelta_ = 0;
  ref_ptr<EventListener> resizeListener_;
  ref_ptr<EventListener> changeListener_;
  bool confirmMultiLinePaste_ = false;
  function<bool(string const&)> pasteAsker_;
  // The last context menu's request, held until the next one replaces it.
  ref_ptr<IBase> popup_;
  bool bellPosted_ = false;
  bool rangOnce_ = false;
  uint32_t lastBell_ = 0;
};

// A new view (count 0) in a child window of the parent, or null when no window could be made.
[[nodiscard]] TerminalView* createTerminalView(IWindow* parent);
