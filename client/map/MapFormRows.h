// MapFormRows: the map dialogs' way of filling a form. Every row added through it is also noted
// by its label ("page:", "section:" and "note:" rows by their titles), so that what a dialog
// shows for its objects can be read back without walking the widgets.
#pragma once

#include "gui/form/Form.h"
#include "gui/view/HeadingRow.h"
#include "gui/view/IView.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class MapFormRows {
 public:
  explicit MapFormRows(Form* form) : form_(form) {}

  void page(string const& title) {
    labels_.push_back("page:" + title);
    if (form_)
      form_->addPage(title, 1);
  }
  void section(string const& title) {
    labels_.push_back("section:" + title);
    if (form_)
      form_->addView(createHeadingRow(title, nullptr));
  }
  void note(string const& text) {
    labels_.push_back("note:" + text);
    if (form_)
      form_->addView(createNoteRow(text));
  }
  // The view is the form's (or dropped with no form); the label is the one it shows.
  // The caption (a unit, say) follows the widget.
  void row(string const& label, IView* view, string const& caption = string()) {
    ref_ptr<IView> hold = view;
    labels_.push_back(label);
    if (form_ && view)
      form_->addView(view, caption);
  }
  // An optional row: the value applies only while the flag is set.
  void optional(string const& label, bool* present, IView* view, string const& caption = string()) {
    ref_ptr<IView> hold = view;
    labels_.push_back(label + "?");
    if (form_ && view)
      form_->addOptView(present, view, caption);
  }
  // A widget of its own (a list, a chart) under a heading of the label, across the form.
  void wide(string const& label, IBase* widget) {
    labels_.push_back(label);
    if (form_ && widget) {
      form_->addView(createHeadingRow(label, nullptr));
      form_->addWideRow(widget);
    }
  }
  vector<string> const& labels() const { return labels_; }

 private:
  Form* form_;
  vector<string> labels_;
};
