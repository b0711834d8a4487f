// Placing a view's label, widget and caption as rows at the end of a form pane.
#include "gui/form/FormRows.h"

#include "base/RefPtr.h"
#include "gui/control/Label.h"
#include "gui/control/Separator.h"

void placeViewRow(FormPane* pane, IView* view, string const& caption) {
  if (!pane || !view)
    return;
  // The label is new (count 0): held here until the view and the pane have taken theirs.
  ref_ptr<IBase> label = view->createLabel(pane);
  ref_ptr<IBase> widget = view->createWidget(pane, label);
  if (!widget) {
    if (label)
      pane->insertWideRowAfter(label, nullptr);
    return;
  }
  if (!label) {
    pane->insertWideRowAfter(widget, nullptr);
    return;
  }
  ref_ptr<Label> captionLabel = caption.empty() ? nullptr : createLabel(pane, caption, false);
  pane->insertRowAfter(label, widget, captionLabel.get(), nullptr);
}

void placeViewRowWithWidget(FormPane* pane, IView* view, IBase* widget) {
  if (!pane || !view)
    return;
  ref_ptr<IBase> label = view->createLabel(pane);
  pane->insertRowAfter(label, widget, nullptr, nullptr);
}

void placeSeparatorRow(FormPane* pane) {
  if (!pane)
    return;
  ref_ptr<Separator> separator = createSeparator(pane, false);
  pane->insertWideRowAfter(separator.get(), nullptr);
}
