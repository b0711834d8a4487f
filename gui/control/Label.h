// Label: static text, each of its lines (ended by CR LF, CR or LF) on a row of its own cut to the
// width with "..." (the full text then shows as its tooltip), or a wrapped block of text. A
// selectable label is one sunken row, selects characters with the mouse and copies them; a
// double click copies the whole text, and its context menu offers "Copy" and "Copy All" (a plain
// label offers them too).
#pragma once

#include "base/RefPtr.h"
#include "gui/control/Control.h"
#include "gui/control/ILabel.h"
#include "gui/control/KeptFill.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class PopupRequest;
class MenuEvent;

class Label : public Control, public ILabel {
 public:
  // widthInChars 0 sizes the label from its text.
  Label(IBase* parent, string const& text, int widthInChars, bool selectable, bool wrap);

  // Interface 3 is the label itself.
  void* getInterface(uint32_t id) override;
  void setText(string const& text) override;
  void setTextColor(Color color) override;
  void setBackgroundColor(Color color) override;

  string const& getText() const { return text_; }
  // The text as shown: each line cut to the available width (the line ends kept), computed on
  // first use after a change.
  string const& getDisplayedText();
  unsigned getSelectionStart() const { return selectionStart_; }
  unsigned getSelectionEnd() const { return selectionEnd_; }
  // The index (in UTF-16 units of the displayed text) that a click at the client x selects up to.
  unsigned charIndexAt(int x);
  // Puts the selected part of the full text on the clipboard as CF_TEXT; a selection reaching the
  // end of a cut text takes the rest of the full text.
  void copySelection();

  Point getPreferredSize(int widthHint, int heightHint) override;
  void layout() override;
  IWindow* getTooltip(Point clientPoint) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  ~Label() override;

 private:
  // The width the text is cut to in a client area that wide.
  int cutWidth(int clientWidth) const;
  // Cuts the text to the client width with the DC's font.
  void computeDisplayed(DC* dc, int clientWidth);
  // Whether the cut held stands for a client area that wide; a layout's check is done with it.
  bool cutHolds(int clientWidth);
  void paint(DC* dc, Rect const& client);
  void openContextMenu();
  void onMenuEvent(MenuEvent* event);
  // lo and hi of the selection, each clamped to `count`.
  void selectionBounds(unsigned count, unsigned* lo, unsigned* hi) const;

  int preferredWidth_ = 0;
  int preferredHeight_ = 0;
  Color textColor_;
  Color backgroundColor_;
  string text_;
  string displayed_;
  // The displayed text's rows, its lines without their ends, when it has more than one line
  // (empty for one row: the displayed text is that row).
  vector<string> rows_;
  // The displayed text is valid: a text cut to nothing is empty too.
  bool displayedValid_ = false;
  // The client width the text was cut for, and whether a layout came since: the cut then holds
  // while the width is the same, as the font and the text are.
  int cutClientWidth_ = 0;
  bool laidOutSinceCut_ = false;
  KeptFill background_;
  // The font's line height, taken with the cut.
  int textHeight_ = 0;
  int widthInChars_;
  bool selectable_;
  bool wrap_;
  bool dragging_ = false;
  unsigned selectionStart_ = 0;
  unsigned selectionEnd_ = 0;
  // The queued context menu, replaced by the next one.
  ref_ptr<PopupRequest> popup_;
};

// A static label, each line on a row cut with "..." or, with wrap, a block wrapped at 600 pixels.
[[nodiscard]] Label* createLabel(IBase* parent, string const& text, bool wrap);
// A sunken label of that many characters whose text can be selected and copied.
[[nodiscard]] Label* createSelectableLabel(IBase* parent, string const& text, int widthInChars);
