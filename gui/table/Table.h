// Table: the list widget of the client. It shows the entries of an IEnum as rows, one cell per
// column, as a tree where entries have parents; keeps the rows current as the enumeration reports
// additions, changes, removals and resets; orders them by up to two sort columns or, in strict
// ordering, in the enumeration's own order; keeps a selection, a focus row and expansion states;
// fires events for activation, clicks, drags, drops, selection, keys, context menus and layout
// changes; and saves its layout through IPersistent.
//
// The order is total: rows compare along their ancestor paths (a parent before its descendants),
// siblings by the sort keys (or by their position in the enumeration, in strict ordering) and
// then by id. The display is a vector in that order whose rows know their index; the first shown
// row is the row at the vertical scroll position.
//
// The model lives in TableModel.cpp, painting in TablePaint.cpp, mouse and keys in
// TableInput.cpp, drag and drop in TableDrop.cpp. GUI thread only.
#pragma once

#include <climits>
#include <cstdint>
#include <utility>

#include "base/DelayedNotifier.h"
#include "base/Dependee.h"
#include "base/OldMessage.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "common/object/IConvertor.h"
#include "common/object/IEnum.h"
#include "common/object/ObjectProperty.h"
#include "gui/table/ColumnList.h"
#include "gui/table/PaintedLooks.h"
#include "gui/table/RowIndex.h"
#include "gui/table/TableEvents.h"
#include "gui/table/TableRow.h"
#include "gui/transfer/IDragSource.h"
#include "gui/transfer/IDropHandler.h"
#include "gui/window/IWindowHandler.h"
#include "gui/window/Persistent.h"
#include "gui/window/Window.h"
#include "runtime/Map.h"
#include "runtime/Vector.h"

class Table : public RefCountedAs<IWindowHandler>, public IPersistent {
 public:
  static constexpr int rowHeight = 15;
  static constexpr int indent = 16;
  // Drop feedback bits beside the effect (the low three bits).
  static constexpr DWORD dropHighlightRow = 0x40;
  static constexpr DWORD dropInsertionMark = 0x80;
  static constexpr uint32_t layoutDelayMs = 5000;
  static constexpr uint32_t autoscrollStepMs = 100;
  // Header room a column gives beside its title: the margins (4) and a sort arrow (16).
  static constexpr int titleRoom = 20;
  static constexpr uint32_t fitRows = 50;
  static constexpr int fitLimit = 300;
  static constexpr Color selectionColor = Color::rgb(157, 192, 234);

  // Interface 5 is the table, 1 its window.
  void* getInterface(uint32_t id) override;

  // The model (Table.cpp, TableModel.cpp).
  virtual void setObjects(IEnum* objects);
  virtual IEnum* getObjects() const { return objects_.get(); }
  virtual Dependee* contextMenuEvent() const { return contextMenu_.get(); }
  virtual Dependee* menuCommandEvent() const { return menuCommand_.get(); }
  virtual void setStrictOrder(bool on);
  virtual void setPreferredWidth(int width) { preferredWidth_ = width; }
  virtual void setPreferredRows(int rows) { preferredRows_ = rows; }
  // Whether the table, asked for its own width, wants every visible column (within the screen):
  // for a window whose table is its main content.
  void setFitsColumns(bool on) { fitsColumns_ = on; }
  int preferredWidth() const { return preferredWidth_; }
  int preferredRows() const { return preferredRows_; }
  // The column takes the value (count 0 is fine); the new column's user index.
  virtual int addColumn(IColumnValue* value, string const& title, int width, bool visible);
  virtual void setColumnVisible(int userIndex, bool on);
  virtual void setColumnWidths(vector<uint32_t> const& widths);
  virtual void getColumnWidths(vector<uint32_t>& widths) const;
  // (user column, ascending) pairs.
  virtual void setSortOrder(vector<uint32_t> const& pairs);
  virtual void getSortOrder(vector<uint32_t>& pairs) const;
  virtual void setCollapsedItems(vector<uint32_t> const& ids);
  virtual void getCollapsedItems(vector<uint32_t>& ids) const;
  virtual void getSelectedIds(vector<uint32_t>& ids) const;
  // The id of the displayed row at the client point (8 pixels higher between rows); -1 for none.
  virtual uint32_t idAt(Point p, bool betweenRows);
  // The user column at the client point, or -1.
  virtual int columnAt(Point p);
  virtual uint32_t neighbourId(uint32_t id, bool backwards);
  // Selects the id's row alone (none for an id not shown) and tells the selection listeners
  // when the selection changed.
  virtual void selectId(uint32_t id);
  virtual void showItem(uint32_t id);
  virtual Dependee* activateEvent() const { return activate_.get(); }
  virtual Dependee* clickEvent() const { return click_.get(); }
  virtual Dependee* rowDropEvent() const { return rowDrop_.get(); }
  virtual Dependee* dragEvent() const { return drag_.get(); }
  virtual Dependee* selectionEvent() const { return selection_.get(); }
  // The event of the key, made with the tag on the first call; later calls keep the first tag.
  virtual Dependee* keyEvent(int virtualKey, uint32_t tag);
  virtual Dependee* layoutChangedEvent() const { return layoutChanged_.get(); }
  virtual void setDragSource(IDragSource* source) { dragSource_ = source; }
  // The owner's handler: its query answers the effect in the low three bits, with 0x40 to
  // highlight the row under the point and 0x80 for an insertion mark between rows.
  virtual void setDropHandler(IDropHandler* handler);
  virtual void setShowSelection(bool on) { showSelection_ = on; }

  void load(OldMessage const& message) override;
  void save(OldMessage& message) override;

  // Drag and drop over the table (TableDrop.cpp); the answer's low three bits are the effect.
  virtual DWORD dragOver(IDataObject* data, Point p);
  virtual bool drop(IDataObject* data, Point p);
  virtual void dragLeave(IDataObject* data);

  void onDestroy() override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void layout() override;
  Point getPreferredSize(int widthHint, int heightHint) override;
  IWindow* getTooltip(Point clientPoint) override;
  void onSysColorChange() override;
  Color getBackgroundColor() const override { return Color(COLOR_WINDOW); }

  // The model's operations, public for the owner's tools and the tests.
  void reload();
  void markForReload();
  // Whether anything visible changed.
  bool addObject(BaseObject* object) { return addObject(object, nullptr); }
  bool removeRow(uint32_t id);
  bool changeRow(uint32_t id);
  void resort();
  void expand(TableRow* row);
  void collapse(TableRow* row);
  // Moves the view by delta rows (limited to the rows there are).
  void scrollRows(int delta);
  void scrollColumns(int delta);
  void updateScrollBars();

  Window* getWindow() const { return window_.get(); }
  ColumnList* columns() const { return columns_.get(); }
  bool strictOrder() const { return strict_; }
  bool treeMode() const { return treeMode_; }
  bool reloadNeeded() const { return reloadNeeded_; }
  vector<SortKey> const& sortKeys() const { return sortKeys_; }
  TableRow* findRow(uint32_t id) const;
  int displayedCount() const { return int(display_.size()); }
  TableRow* displayedAt(int index) const;
  // The displayed ids in display order.
  vector<uint32_t> displayedIds() const;
  int firstShown() const { return top_; }
  TableRow* focusRow() const { return focus_; }
  TableRow* anchorRow() const { return anchor_; }
  TableRow* dropTargetRow() const { return dropTarget_; }
  bool insertionMarkShown() const { return insertMarkShown_; }
  TableRow* insertionMarkRow() const { return insertMark_; }
  int visibleRows() const;
  int headerHeight() const { return columns_->headerHeight(); }
  // True when a orders before b (see the top of this file).
  bool less(TableRow* a, TableRow* b) const;

 protected:
  friend Table* createTable(IWindow* parent);
  explicit Table(IWindow* parent);
  ~Table() override;

 private:
  class DropHandler;
  class OwnDragSource;
  class PlaceOrder;
  struct KeyBinding {
    uint32_t tag;
    ref_ptr<Dependee> event;
  };

  // Model (TableModel.cpp).
  bool siblingLess(TableRow* a, TableRow* b) const;
  // Negative when x orders first by the sort keys, positive when y does, 0 on a tie.
  int keyCompare(BaseObject* x, BaseObject* y) const;
  void refreshStrictPositions();
  void clearRows();
  void onEnumChange(unsigned kind, BaseObject* entry);
  // Appends the row and, while expanded, its descendants in order.
  void collectSubtree(TableRow* row, vector<TableRow*>& out) const;
  // addObject, telling the row that holds the object afterwards (null for an entry without id).
  bool addObject(BaseObject* object, TableRow** placed);
  // Into a table without rows: the rows of the enumeration's leading run of ascending ids from
  // `entry` on, each as addObject would place it, the id index sized once for the run. The entry
  // after the run.
  BaseObject* placeAscendingRun(BaseObject* entry, uint32_t& position);
  // The rest of addObject for a row just made: under its parent (null when there is no row for
  // parentId yet), or among the top-level rows or orphans; the orphans waiting for it come under it.
  bool hangNewRow(TableRow* row, uint32_t parentId, TableRow* parent);
  // changeRow for a row in hand.
  bool changePlacedRow(TableRow* row);
  void sortSiblings(vector<TableRow*>& rows) const;
  // Sorts by the keys the rows noted, when the sort has a place key and every row holds its key;
  // false, leaving the rows alone, otherwise.
  bool sortByNotedKeys(vector<TableRow*>& rows) const;
  // Puts the row with its expanded descendants into the display at its place.
  void insertDisplayed(TableRow* row);
  // Takes the row with its displayed descendants out; the count taken.
  int takeOutDisplayed(TableRow* row);
  // Sets the display index of the rows from `from` up to `to` (-1: the end).
  void renumber(int from, int to = -1);
  void forgetCursors(TableRow* row, int nextIndex);
  // Repaints the shown rows among the display indexes from `first` up to `last`.
  void invalidateRows(int first, int last);
  void repositionRow(TableRow* row);
  // Place keys (TablePlaceKey.cpp). True when one field column alone orders the rows: its field
  // and convertor are then at hand. A sort on another column first forgets every row's key.
  bool syncPlaceKey() const;
  // The whole order key of the row's sort value, when syncPlaceKey holds and the value has one.
  bool placeKeyOf(TableRow* row, OrderKey* key) const;
  // Notes the row's place key as the one its place was checked by (forgotten without one).
  void notePlaceKey(TableRow* row) const;
  // True when the row has a noted place key equal to the key of its current value.
  bool samePlaceKey(TableRow* row) const;
  void detachFromList(TableRow* row);
  // Rows live in blocks the table holds (see rowBlocks_); freeRow destroys the row and keeps its
  // place for the next one.
  TableRow* makeRow(BaseObject* object, uint32_t id);
  void freeRow(TableRow* row);
  void notifyLayout();
  void onColumnChanged(int column);
  // Rebuilds the display from the top-level and orphan lists; rows that leave it lose their
  // cursors and selection.
  void rebuildDisplay();

  // Selection and focus (TableInput.cpp).
  void selectRow(TableRow* row);
  void unselectRow(TableRow* row);
  void toggleRow(TableRow* row);
  // Empties the selection; the caller fires the selection event.
  void clearSelection();
  void selectRange(TableRow* from, TableRow* to);
  void setFocusRow(TableRow* row, bool scroll);
  void ensureVisible(TableRow* row);
  void invalidateRow(TableRow* row);
  // For a change of the row's values: only the part under its columns.
  void invalidateRowCells(TableRow* row);
  void invalidateRowPart(TableRow* row, bool cellsOnly);
  Rect rowRect(TableRow* row) const;
  TableRow* rowAtY(int y) const;
  bool onExpandBox(TableRow* row, Point p) const;
  int treeColumn() const;
  void onLButtonDown(WPARAM keys, Point p);
  void onMouseMove(WPARAM keys, Point p);
  void onLButtonUp(WPARAM keys, Point p);
  void onLButtonDblClk(Point p);
  // Selects and focuses the row under the point and offers the context menu the listeners fill.
  void onRButtonUp(Point p);
  // Selects and focuses the row (none: the table's empty part) and offers its context menu: at
  // the cursor after a click, below the row's start when asked for from the keyboard.
  void showRowMenu(TableRow* row, int column, bool fromKeyboard);
  // The popup's answer: a chosen item goes to the menu command listeners.
  void onPopupChoice(IEvent* event);
  bool onKeyDown(int key);
  void followFocus(bool shift, bool ctrl);
  void onVScroll(int code);
  void onHScroll(int code);
  void changeSortByHeader(int column);
  void snapshotSortOrder();

  // Painting (TablePaint.cpp).
  void onPaint();
  // Widens the columns, once, to the texts of the first rows shown (fitRows, at most fitLimit).
  void fitWidthsToValues(DC* dc);
  // The row on the screen line `line` (its display index less top_).
  void paintRow(DC* dc, Rect const& r, TableRow* row, int line);
  Color textColor(BaseObject* object) const;
  // The look key of the row's cell in the column: the value's key with, in the tree column, the
  // row's box and icon. False when the value gives none.
  bool cellKey(TableRow* row, int column, int tree, string& key);
  void addTreeLook(TableRow* row, string& key) const;
  // The client x range from the first to the last of the shown row's cells that look different
  // from what its line shows, empty when none does.
  std::pair<int, int> changedCells(TableRow* row, Rect const& client);
  void paintInsertionMark(DC* dc);
  Rect insertionMarkArea() const;
  void loadImages();
  // The tree's expand box for a row, loaded on first use.
  Icon* treeBox(bool expanded);

  // Drag and drop (TableDrop.cpp).
  void autoscroll(Point p);
  void setDropFeedback(TableRow* target, bool mark, TableRow* markRow);
  // The row an insertion mark at the point stands before (null for the end).
  TableRow* insertionRowAt(Point p) const;

  ref_ptr<Window> window_;
  // The client rectangle as last read: a refresh asks for it once per changed row. Forgotten at
  // each message that comes with a change of the client area (its frame computed, the window
  // sized or moved, its styles changed).
  Rect clientRect() const;
  mutable Rect clientRect_;
  mutable bool clientRectKnown_ = false;
  ref_ptr<IEnum> objects_;
  ref_ptr<Dependee> contextMenu_ = new Dependee;
  ref_ptr<Dependee> menuCommand_ = new Dependee;
  ref_ptr<IDragSource> dragSource_;
  ref_ptr<IDropHandler> dropHandler_;
  ref_ptr<ColumnList> columns_ = new ColumnList;
  PaintedLooks looks_;
  bool strict_ = false;
  bool treeMode_ = false;
  bool showSelection_ = true;
  map<int, KeyBinding> keys_;
  ref_ptr<IBase> subscription_;
  vector<ref_ptr<Subscription>> columnWatches_;
  ref_ptr<IBase> pendingPopup_;
  ref_ptr<Dependee> activate_ = new Dependee;
  ref_ptr<Dependee> click_ = new Dependee;
  ref_ptr<Dependee> rowDrop_ = new Dependee;
  ref_ptr<Dependee> drag_ = new Dependee;
  ref_ptr<Dependee> selection_ = new Dependee;
  int preferredWidth_ = 0;
  int preferredRows_ = 10;
  bool fitsColumns_ = false;

  RowIndex rows_;
  // The rows' storage: a reload makes a row per entry, and an allocation per row cost about as
  // much as the rest of placing it. Blocks double from 16 rows up to 1024, so that a short list
  // holds little; places of removed rows are taken again first. All go when the rows are cleared.
  vector<TableRow*> rowBlocks_;
  vector<TableRow*> freeRows_;
  uint32_t blockUsed_ = 0;
  uint32_t blockSize_ = 0;
  vector<TableRow*> display_;
  vector<TableRow*> topLevel_;
  vector<TableRow*> orphans_;
  vector<TableRow*> selected_;
  int top_ = 0;
  TableRow* focus_ = nullptr;
  TableRow* pressed_ = nullptr;
  TableRow* dropTarget_ = nullptr;
  TableRow* insertMark_ = nullptr;
  TableRow* anchor_ = nullptr;
  bool insertMarkShown_ = false;
  bool clickUsedShiftCtrl_ = false;
  Point mouseDown_;
  int hscroll_ = 0;
  bool strictPositionsStale_ = true;
  bool loggedEntryWithoutId_ = false;
  bool bulkLoading_ = false;

  Point lastDragOver_{INT_MIN, INT_MIN};
  bool autoscrollTiming_ = false;
  uint32_t autoscrollStart_ = 0;
  int autoscrollSteps_ = 0;
  int resizeColumn_ = -1;
  int resizeX_ = -1;
  int pressedHeader_ = -1;
  int borderUnderMouse_ = -1;
  int wheelRemainder_ = 0;
  vector<uint32_t> widthsSnapshot_;
  // The columns were fitted to their first values, or given widths by the user or a saved
  // layout: no fitting (any more).
  bool widthsFitted_ = false;
  vector<uint32_t> sortSnapshot_;
  ref_ptr<Dependee> layoutChanged_ = new Dependee;
  ref_ptr<DelayedNotifier> layoutNotifier_;
  vector<SortKey> sortKeys_;
  // What the rows' noted place keys were taken from: the sort column's value and its field. A
  // different sort forgets every row's key.
  mutable ref_ptr<IColumnValue> placeKeyValue_;
  mutable IConvertor* placeKeyConvertor_ = nullptr;
  mutable MemberAccess placeKeyAccess_ = nullptr;
  OldMessage pendingSettings_;
  bool hasPendingSettings_ = false;
  bool reloadNeeded_ = true;
  ref_ptr<DropHandler> ownDropHandler_;
  bool dropRegistered_ = false;
  ref_ptr<PersistentDependence> persistence_;
  // Images, made again on every system colour change.
  ref_ptr<Icon> sizingCursor_;
  ref_ptr<Icon> arrowCursor_;
  ref_ptr<Icon> expandedIcon_;
  ref_ptr<Icon> collapsedIcon_;
  bool treeBoxesLoaded_ = false;
  ref_ptr<Brush> focusBrush_;
  ref_ptr<Brush> selectionBrush_;
  ref_ptr<Brush> dropTargetBrush_;
  ref_ptr<Brush> windowBrush_;
  ref_ptr<Pen> gridPen_;
};

// A new table (count 0) in a child window of the parent, or null when no window could be made.
[[nodiscard]] Table* createTable(IWindow* parent);
