// HeadingRow and NoteRow: form rows that hold no value. A heading row is only its label "<name>:"
// (with an optional widget below it that is repainted with the row); a note row puts an
// explanatory sentence into the form.
#pragma once

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "gui/view/IView.h"
#include "gui/view/ViewLabel.h"
#include "runtime/String.h"

class HeadingRow : public RefCountedAs<IView> {
 public:
  // The extra widget may be null.
  HeadingRow(string const& name, IBase* extra) : name_(name), extra_(extra) {}

  bool isValid() override { return true; }
  // The label "<name>:", kept by the row.
  IBase* createLabel(IBase* parent) override;
  // None: the row is its label.
  IBase* createWidget(IBase*, IBase*) override { return nullptr; }
  // Repaints the extra widget.
  void load() override;
  void store() override {}
  void refresh() override { load(); }
  bool isChanged() override { return false; }
  void enable() override { ++enableCount_; }
  void disable() override { --enableCount_; }
  bool isEnabled() override { return enableCount_ >= 0; }

  ViewLabel* getLabel() const { return label_; }

 protected:
  ~HeadingRow() override = default;

  string name_;
  ref_ptr<IBase> extra_;
  ref_ptr<ViewLabel> label_;
  int enableCount_ = 1;
};

class NoteRow final : public HeadingRow {
 public:
  explicit NoteRow(string const& text) : HeadingRow(string(), nullptr), text_(text) {}

  // An empty label, kept.
  IBase* createLabel(IBase* parent) override;
  // The note label with the text.
  IBase* createWidget(IBase* parent, IBase* label) override;

 private:
  ~NoteRow() override = default;
  string text_;
  ref_ptr<IBase> note_;
};

[[nodiscard]] HeadingRow* createHeadingRow(string const& name, IBase* extra);
[[nodiscard]] NoteRow* createNoteRow(string const& text);
