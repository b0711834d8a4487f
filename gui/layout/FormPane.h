// FormPane: the pane of a settings page. Rows top to bottom, each a right-aligned label, a control
// and optionally an extra widget after it, or a wide row holding one widget (a nested pane). The
// label column is lined up with nested forms through ILabelAlign; the last row stretches to the
// bottom. The state of every row's control that keeps some is saved under "field-<row>".
#pragma once

#include "gui/layout/ILabelAlign.h"
#include "gui/layout/Pane.h"
#include "gui/window/Persistent.h"
#include "runtime/Vector.h"

// A row's members (each may be null); a row with only `extra` is a wide row.
struct FormRow {
  ref_ptr<IWindow> label;
  ref_ptr<IWindow> control;
  ref_ptr<IWindow> extra;
};

class FormPane : public Pane, public ILabelAlign, public IPersistent {
 public:
  FormPane() : Pane(true) {}

  // Interface 10 answers the FormPane, 13 its ILabelAlign.
  void* getInterface(uint32_t id) override;
  // The right edge of the label column from the pane's left edge.
  int getLabelWidth() override;
  // The least width of the label column.
  void setLabelWidth(int width) override { minimumLabelWidth_ = width; }
  virtual void setMargins(int left, int top, int right, int bottom);
  // Whether the preferred size grows to what is offered.
  virtual void setStretch(bool on) { stretch_ = on; }
  // Each widget is stored as its window; the reference is the row whose control or extra widget
  // it is, and a reference that no row holds (or null) means the end.
  virtual void insertRowAfter(IBase* label, IBase* control, IBase* extra, IBase* reference);
  virtual void insertWideRowAfter(IBase* widget, IBase* reference);
  virtual void insertRowBefore(IBase* label, IBase* control, IBase* extra, IBase* reference);
  virtual void insertWideRowBefore(IBase* widget, IBase* reference);
  // The first row of the control gets the label (null clears it).
  virtual void setRowLabel(IBase* control, IBase* label);
  void load(OldMessage const& message) override;
  void save(OldMessage& message) override;
  // Clears the first member equal to the window; a row left empty goes.
  virtual void removeWindow(IWindow* window);
  void onChildRemoved(IWindow* child) override { removeWindow(child); }
  void layout() override;
  Point getPreferredSize(int widthHint, int heightHint) override;

  vector<FormRow> const& rows() const { return rows_; }
  // The registration made by createFormPane.
  void keepRegistration(PersistentDependence* registration) { registration_ = registration; }

 private:
  unsigned findRow(IBase* reference) const;
  void insertRow(unsigned index, IWindow* label, IWindow* control, IWindow* extra);
  void propagateLabelWidth(int width);

  vector<FormRow> rows_;
  Rect margins_{12, 12, 11, 11};
  int minimumLabelWidth_ = 0;
  bool stretch_ = true;
  ref_ptr<PersistentDependence> registration_;
};

// A shown FormPane inside the parent, registered for persistence; null when its window cannot be
// made.
[[nodiscard]] FormPane* createFormPane(IBase* parent);
