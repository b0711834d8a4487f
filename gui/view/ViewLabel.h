// ViewLabel: a row label that shows the state of the views reporting through it by its text
// colour: red while any of them is in error, blue while any is changed, else the window-text
// colour, grey while the label is disabled. Every view (or part of a view) sharing the label
// takes an item of its own.
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class ILabel;

enum class LabelState : uint32_t {
  // The shown value came from the variable and is valid.
  Unchanged = 0,
  // The user changed it; valid.
  Changed = 1,
  // The user changed it; not valid.
  ChangedInvalid = 2,
  // Loaded from the variable, but not valid.
  Invalid = 3,
};

class ViewLabel final : public RefCountedAs<IBase> {
 public:
  // `label` must answer ILabel; the ViewLabel keeps it.
  explicit ViewLabel(IBase* label);

  // 28 answers the ViewLabel; every other id the wrapped label, so that a ViewLabel can stand in
  // a pane where the label would.
  void* getInterface(uint32_t id) override;
  void enable();
  void disable();
  bool isEnabled() const { return enableCount_ >= 0; }
  // A new item in state Unchanged; its index.
  uint32_t addItem();
  // The ids are those addItem answered; any other stops the program.
  void setState(uint32_t id, LabelState state);
  bool isChanged(uint32_t id) const;
  bool isError(uint32_t id) const;
  LabelState getState(uint32_t id) const;

  IBase* getLabel() const { return label_; }

 private:
  ~ViewLabel() override = default;
  void recolour();

  ref_ptr<IBase> label_;
  ILabel* caption_;
  vector<LabelState> states_;
  int enableCount_ = 0;
};

// While one lives (GUI thread), a view that stores keeps its "changed" mark: the form's values are
// taken over for a tool or a copy, not sent, and a row the user changed stays marked (and kept
// from the server's refreshes) until it is sent or loaded again. Nests.
class KeptChangeMarks {
 public:
  KeptChangeMarks();
  ~KeptChangeMarks();
  KeptChangeMarks(KeptChangeMarks const&) = delete;
  KeptChangeMarks& operator=(KeptChangeMarks const&) = delete;
  static bool active();
};

// A plain label with the text (one line, no wrapping) wrapped in a new ViewLabel (count 0); null
// when the label's window cannot be made.
[[nodiscard]] ViewLabel* createViewLabel(IBase* parent, string const& text);
// The ViewLabel of a window: null for null; the object itself when it answers 28; a new
// ViewLabel (count 0) over it when it answers ILabel; else null.
[[nodiscard]] ViewLabel* viewLabelOf(IBase* window);
