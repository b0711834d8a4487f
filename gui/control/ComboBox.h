// ComboBox: the native "COMBOBOX" filled from an enumeration, one row per entry showing its
// name, that follows the enumeration's changes (added, changed, removed, reset) while keeping
// the user's selection, typed text, top row and edit selection. A selection asked for an entry
// that has no row yet waits until the entry comes. List mode draws its rows with the entries'
// colours and icons; editable mode also takes free text.
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "common/object/IEnum.h"
#include "gui/draw/Font.h"
#include "gui/window/IWindowHandler.h"
#include "gui/window/Window.h"
#include "gui/window/WindowEvent.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class ComboBox : public RefCountedAs<IWindowHandler> {
 public:
  // A null font draws with the default font.
  ComboBox(IEnum* enumeration, bool editable, bool sorted, Font* font);
  // 1 the window; nothing else.
  void* getInterface(uint32_t id) override;

  virtual void setWidth(int widthInChars);
  virtual void setAutoWidth(bool on);
  virtual void enable(bool on);
  virtual bool isEnabled();
  virtual void setAutoSelect(bool on);
  virtual bool isDroppedDown();
  virtual void getEditSelection(int* start, int* end);
  // Posted, not sent: it takes effect once the control has finished what it is doing.
  virtual void setEditSelection(int start, int end);
  virtual void clearEditSelection();
  // Selects the entry's row; an id without a row waits until its entry is added.
  virtual void setSelectedId(uint32_t id);
  virtual void selectFirst();
  // No row selected: the field shows "(unknown)". The next reset selects by autoSelect again.
  void clearSelection();
  // The selected row's entry id; false when no row is selected.
  [[nodiscard]] virtual bool getSelectedId(uint32_t* id);
  // The selected entry's name when it has one, else the window text.
  virtual string getText();
  virtual string getTrimmedText();
  virtual void setText(string const& text);
  virtual void refill();
  // The window events (WM_COMMAND, CBN_SELENDOK) and (WM_COMMAND, CBN_EDITCHANGE).
  virtual IDependee* selectionEvent();
  virtual IDependee* editChangeEvent();
  virtual void stopFollowing();
  void onDestroy() override { stopFollowing(); }
  Point getPreferredSize(int widthHint, int heightHint) override;
  bool onSetRect(DeferredPositions* batch, Rect const& r, UINT flags) override;
  Color getBackgroundColor() const override;
  Color getTextColor() const override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  Window* getWindow() const { return window_; }
  // The entry ids in row order.
  vector<uint32_t> const& rowIds() const { return ids_; }
  bool create(IBase* parent, int fieldHeight, int itemHeight);

 protected:
  ~ComboBox() override = default;

 private:
  // One change of the enumeration: kind 0 added, 1 changed, 2 removed, 3 reset; id -1 without
  // an entry.
  void follow(unsigned kind, uint32_t id, BaseObject* entry);
  void reset();
  void add(uint32_t id, BaseObject* entry);
  // True when a change of the entry shows nothing new: no row, or the row shows its name.
  bool showsAlready(uint32_t id, BaseObject* entry);
  void change(uint32_t id, BaseObject* entry);
  void remove(uint32_t id);
  // The text of a row: the entry's name, or "(unknown)".
  string entryText(BaseObject* entry);
  int rowOf(uint32_t id) const;
  // The row a new id takes in name order: before every id of an equal name.
  unsigned namePosition(uint32_t id);
  // The cached text size grows to the text's; the top-level window fits itself when it grew.
  // The text's own size, or `unmeasured` without a context.
  Point growTextSize(string const& text);
  string rowText(int row);
  void onDrawItem(WindowEvent* event);
  void fireSelection();

  ref_ptr<IEnum> enum_;
  ref_ptr<IBase> following_;
  bool sorted_;
  bool editable_;
  ref_ptr<Font> font_;
  vector<uint32_t> ids_;
  // Beside ids_: each row's text and its measured size (`unmeasured` until it is needed), so a
  // reset that brings back the same names measures nothing again.
  static constexpr Point unmeasured{-1, -1};
  vector<string> names_;
  vector<Point> sizes_;
  ref_ptr<Window> window_;
  ref_ptr<Subscription> drawing_;
  int widthInChars_ = 0;
  bool autoSelect_ = true;
  bool autoWidth_ = false;
  Point textSize_;
  bool hasIcons_ = false;
  bool hasPending_ = false;
  uint32_t pendingId_ = 0xFFFFFFFF;
};

// A combo box following the enumeration, or null when its window cannot be made. Field height
// -1 means 15; list item height -1 means the field height.
[[nodiscard]] ComboBox* createComboBox(IBase* parent, IEnum* enumeration, bool editable, bool sorted,
                                       Font* font, int fieldHeight, int itemHeight);
