// FormPane: rows, the label column, layout, preferred size and the rows' saved state.
#include "gui/layout/FormPane.h"

#include "base/Text.h"
#include "gui/layout/LayoutPass.h"
#include "gui/window/DeferredPositions.h"

namespace {

// Between the label column and the controls, a control and its extra widget, and two rows.
constexpr int columnGap = 6;
constexpr int extraGap = 6;
constexpr int rowGap = 6;

bool visible(IWindow* window) {
  return window && window->hasVisibleStyle();
}

int larger(int a, int b) {
  return a > b ? a : b;
}

// A row's natural size (width hint -1). A widget without a width of its own (a toolbar) answers
// "no limit" there, and a settings window holding one in a row opened the screen's whole width:
// such a row counts with its least width instead.
Point naturalRowSize(IWindow* window, int widthHint, int heightHint) {
  Point size = preferredSizeOf(window, widthHint, heightHint);
  if (widthHint == -1 && size.x >= unboundedSize)
    size = preferredSizeOf(window, 0, heightHint);
  return size;
}

}  // namespace

// Each answer is cast to its own base before it becomes a void*. The bases lie at different
// addresses inside the object, and callers cast the pointer straight back to the interface they
// asked for.
void* FormPane::getInterface(uint32_t id) {
  if (id == iid::formPane)
    return static_cast<FormPane*>(this);
  if (id == ILabelAlign::id)
    return static_cast<ILabelAlign*>(this);
  return Pane::getInterface(id);
}

void FormPane::setMargins(int left, int top, int right, int bottom) {
  margins_ = Rect(left, top, right, bottom);
}

// Gives the row count when nothing matches, which the callers use as the position of the end. The
// null test comes first because an empty control or extra member would otherwise match a missing
// reference. Labels are not searched.
unsigned FormPane::findRow(IBase* reference) const {
  IWindow* window = windowOf(reference);
  if (window)
    for (unsigned i = 0; i < rows_.size(); ++i)
      if (rows_[i].control.get() == window || rows_[i].extra.get() == window)
        return i;
  return rows_.size();
}

void FormPane::insertRow(unsigned index, IWindow* label, IWindow* control, IWindow* extra) {
  if (index > rows_.size())
    index = rows_.size();
  if (index < rows_.size()) {
    IWindow* anchor = rows_[index].control ? rows_[index].control.get() : rows_[index].extra.get();
    if (anchor && control)
      control->setZOrderAfter(anchor);
    if (control && extra)
      extra->setZOrderAfter(control);
  }
  // Rows are kept in display order: layout() places them by index, and save() and load() number
  // them by it.
  rows_.insert(rows_.begin() + index, FormRow{label, control, extra});
}

void FormPane::insertRowAfter(IBase* label, IBase* control, IBase* extra, IBase* reference) {
  unsigned found = findRow(reference);
  // With three rows, a reference in row 1 gives index 2, and an unknown one gives 3, the end,
  // without stepping past it.
  insertRow(found < rows_.size() ? found + 1 : found, windowOf(label), windowOf(control), windowOf(extra));
}

void FormPane::insertWideRowAfter(IBase* widget, IBase* reference) {
  unsigned found = findRow(reference);
  unsigned index = found < rows_.size() ? found + 1 : found;
  // Leaving both label and control null is what marks a wide row for layout() and
  // getPreferredSize().
  rows_.insert(rows_.begin() + index, FormRow{nullptr, nullptr, windowOf(widget)});
}

void FormPane::insertRowBefore(IBase* label, IBase* control, IBase* extra, IBase* reference) {
  insertRow(findRow(reference), windowOf(label), windowOf(control), windowOf(extra));
}

void FormPane::insertWideRowBefore(IBase* widget, IBase* reference) {
  rows_.insert(rows_.begin() + findRow(reference), FormRow{nullptr, nullptr, windowOf(widget)});
}

void FormPane::setRowLabel(IBase* control, IBase* label) {
  IWindow* window = windowOf(control);
  for (FormRow& row : rows_)
    if (window && row.control.get() == window) {
      // The row only lets go of its former label; nothing here hides or moves that window. The new
      // label gets its place at the next layout().
      row.label = windowOf(label);
      return;
    }
}

void FormPane::removeWindow(IWindow* window) {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    FormRow& row = rows_[i];
    ref_ptr<IWindow>* member = row.label.get() == window     ? &row.label
                               : row.control.get() == window ? &row.control
                               : row.extra.get() == window   ? &row.extra
                                                             : nullptr;
    if (!member)
      continue;
    *member = nullptr;
    // Erasing shifts the later rows down and leaves the row reference and the member pointer
    // dangling, so the search ends right after it.
    if (!row.label && !row.control && !row.extra)
      rows_.erase(rows_.begin() + i);
    return;
  }
}

// The result includes the left margin but not minimumLabelWidth_, which layout() applies itself.
// Labels count even when their row is hidden, wide rows only while visible. With a margin of 12,
// labels of 40 and 70 and a nested answer of 82, the result is 94.
int FormPane::getLabelWidth() {
  if (!window_)
    return margins_.left;
  LayoutPass pass;
  uint32_t widest = 0;
  for (FormRow const& row : rows_) {
    uint32_t w = 0;
    if (row.label) {
      w = uint32_t(preferredSizeOf(row.label, 0, 0).x);
    } else if (!row.control && visible(row.extra)) {
      if (ILabelAlign* align = labelAlignOf(row.extra))
        w = uint32_t(align->getLabelWidth());
    }
    if (w > widest)
      widest = w;
  }
  return margins_.left + int(widest);
}

// Reaches the widgets of wide rows, hidden ones included, and passes over those without
// ILabelAlign. It has to run before those widgets are measured: the width can change their size,
// and an open LayoutPass would go on returning the size remembered from before.
void FormPane::propagateLabelWidth(int width) {
  for (FormRow const& row : rows_)
    if (!row.label && !row.control && row.extra)
      if (ILabelAlign* align = labelAlignOf(row.extra))
        align->setLabelWidth(width);
}

// Settles the label column first, then walks down the rows with y as the top of the next one. The
// pass is opened before the labels are measured, so the same questions in the row loop are
// answered from memory.
void FormPane::layout() {
  if (!window_ || !window_->hasVisibleStyle())
    return;
  LayoutPass pass;
  int found = getLabelWidth() - margins_.left;
  int lc = uint32_t(found) > uint32_t(minimumLabelWidth_) ? found : minimumLabelWidth_;
  propagateLabelWidth(lc);
  Point client = window_->getClientRect().size();
  int innerWidth = client.x - margins_.left - margins_.right;
  int bottomLimit = client.y - margins_.bottom;
  int labelRight = margins_.left + lc;
  // The gap exists only when there is a label column. With the default margins, a client width of
  // 400 and a column of 70, labels end at 82, controls start at 88 and have 301 left; without
  // labels they start at 12 and have 377.
  int controlX = margins_.left + lc + (lc ? columnGap : 0);
  int columnWidth = innerWidth - lc - (lc ? columnGap : 0);
  int y = margins_.top;
  ref_ptr<DeferredPositions> batch = createDeferredPositions();
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    FormRow const& row = rows_[i];
    // Goes by index, so a hidden final row still counts as the last one and the row above it is
    // not stretched.
    bool last = i + 1 == rows_.size();
    if (!row.label && !row.control) {
      if (!row.extra)
        continue;
      if (!row.extra->hasVisibleStyle()) {
        // A hidden row gets an empty rectangle and leaves y alone, so it costs neither height nor
        // gap.
        row.extra->setRect(batch, Rect(), 0);
        continue;
      }
      // The last row is asked for its maximum and then cut to the space left, which makes it fill
      // the pane; the others are asked for their minimum.
      int hint = last ? unboundedSize : 0;
      Point p = preferredSizeOf(row.extra, hint, hint);
      Point size{p.x < innerWidth ? p.x : innerWidth, p.y < bottomLimit - y ? p.y : bottomLimit - y};
      row.extra->setRect(batch, Rect(Point{margins_.left, y}, size.max(0, 0)), 0);
      y += size.y + rowGap;
      continue;
    }
    // The control decides for its whole row: when it is hidden, the label and the extra widget
    // collapse with it.
    if (row.control && !row.control->hasVisibleStyle()) {
      for (IWindow* member : {row.label.get(), row.control.get(), row.extra.get()})
        if (member)
          member->setRect(batch, Rect(), 0);
      continue;
    }
    Point ls = row.label ? preferredSizeOf(row.label, 0, 0) : Point{};
    Point cs = row.control ? preferredSizeOf(row.control, 0, last ? unboundedSize : 0) : Point{};
    // The last control may have answered with an unlimited height; it is cut here, before it
    // enters the row height.
    if (cs.y > bottomLimit - y)
      cs.y = bottomLimit - y;
    Point xs = row.extra ? preferredSizeOf(row.extra, 0, 0) : Point{};
    // The tallest member sets the row height and the others are centred in it: a label 15 high
    // beside a control 21 high moves down by 3.
    int rh = larger(ls.y, larger(cs.y, xs.y));
    if (row.label)
      row.label->setRect(batch, Rect(Point{labelRight - ls.x, y + (rh - ls.y) / 2}, ls), 0);
    if (row.control) {
      // The extra widget's width is set aside first, and the control is then asked again with what
      // remains. The extra follows the width the control really takes: of 301, an extra of 20
      // leaves 275, and a control that takes 200 from x 88 puts the extra at 294.
      int available = columnWidth - (row.extra ? xs.x + extraGap : 0);
      Point s = preferredSizeOf(row.control, available, cs.y);
      row.control->setRect(batch, Rect(Point{controlX, y + (rh - cs.y) / 2}, s.max(0, 0)), 0);
      if (row.extra)
        row.extra->setRect(batch, Rect(Point{controlX + s.x + extraGap, y + (rh - xs.y) / 2}, xs), 0);
    }
    y += rh + rowGap;
  }
}

// Measures with the same column and gaps as layout() without moving anything, though it does hand
// the label width to nested forms so that they measure with it. The height hint is not passed to
// the rows; it matters only for stretching at the end.
Point FormPane::getPreferredSize(int widthHint, int heightHint) {
  LayoutPass pass;
  int lc = minimumLabelWidth_;
  for (FormRow const& row : rows_) {
    if (row.label)
      lc = larger(lc, preferredSizeOf(row.label, 0, 0).x);
    else if (!row.control && visible(row.extra))
      if (ILabelAlign* align = labelAlignOf(row.extra))
        lc = larger(lc, align->getLabelWidth());
  }
  propagateLabelWidth(lc);
  int lcg = lc > 0 ? lc + columnGap : lc;
  int controlWidth = widthHint, wideWidth = widthHint;
  // Only an offered size is reduced by the margins and the column. The hints 0, -1 and
  // unboundedSize are questions, and subtracting from them would turn them into different ones. An
  // offer of 400 with labels of 70 leaves 301 for controls and 377 for wide rows.
  if (widthHint != unboundedSize && widthHint > 0) {
    controlWidth = larger(widthHint - lcg - margins_.left - margins_.right, 0);
    wideWidth = larger(widthHint - margins_.left - margins_.right, 0);
  }
  int widestControlRow = 0, widestWideRow = 0, total = 0;
  for (FormRow const& row : rows_) {
    int height = 0;
    if (row.control) {
      if (!row.control->hasVisibleStyle())
        continue;
      Point es = row.extra ? preferredSizeOf(row.extra, 0, 0) : Point{};
      int ew = row.extra ? es.x + extraGap : 0;
      // If the extra widget uses up the whole offer, the hint falls to 0 and the control is asked
      // for its minimum.
      int hint = isConcreteHint(controlWidth) ? larger(controlWidth - ew, 0) : controlWidth;
      Point cs = naturalRowSize(row.control, hint, 0);
      widestControlRow = larger(widestControlRow, cs.x + ew);
      int labelHeight = row.label ? preferredSizeOf(row.label, 0, 0).y : 0;
      height = larger(labelHeight, larger(es.y, cs.y));
    } else if (!row.label && row.extra) {
      if (!row.extra->hasVisibleStyle())
        continue;
      Point ws = naturalRowSize(row.extra, wideWidth, 0);
      widestWideRow = larger(widestWideRow, ws.x);
      height = ws.y;
    } else if (row.label) {
      height = preferredSizeOf(row.label, 0, 0).y;
    }
    total += height + rowGap;
  }
  // Each counted row added a gap, so one is taken off again; the lower limit of 0 keeps a form
  // without rows at just its margins.
  Point size{larger(lcg + widestControlRow, widestWideRow) + margins_.left + margins_.right,
             larger(total - rowGap, 0) + margins_.top + margins_.bottom};
  // This is how a nested form in a last row fills the space: asked for its maximum, it answers at
  // least that much. Hints of 0 and -1 add nothing to a size that is not negative.
  if (stretch_)
    size = size.max(widthHint, heightHint);
  return size;
}

// The key is the row's index, and rows without a persistent control still use up a number. Extra
// widgets and wide rows are not saved here.
void FormPane::save(OldMessage& message) {
  for (unsigned i = 0; i < rows_.size(); ++i) {
    IPersistent* persistent = rows_[i].control ? getPersistent(rows_[i].control) : nullptr;
    if (!persistent)
      continue;
    OldMessage state;
    persistent->save(state);
    message.setCompactMessage(nameWithNumber("field", i).c_str(), state);
  }
}

// The rows must already stand in the order they had when saved, because a state is matched to its
// control by row index alone.
void FormPane::load(OldMessage const& message) {
  for (unsigned i = 0; i < rows_.size(); ++i) {
    IPersistent* persistent = rows_[i].control ? getPersistent(rows_[i].control) : nullptr;
    if (!persistent)
      continue;
    // An empty stored message is not passed on: the control keeps its defaults.
    OldMessage state = message.getCompactMessage(nameWithNumber("field", i).c_str());
    if (!state.empty())
      persistent->load(state);
  }
}

FormPane* createFormPane(IBase* parent) {
  auto* pane = new FormPane;
  if (!pane->createIn(parent))
    return madeOrNull(pane, false);
  // Registered only once the window exists, so a pane that failed is never registered. The pane
  // keeps the registration for as long as it lives.
  pane->keepRegistration(createPersistentDependence(pane, pane));
  return pane;
}
