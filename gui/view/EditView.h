// EditView: a variable shown as text in an edit field, converted both ways by a convertor. The
// text is checked (without leading and trailing blanks and tabs) as the user types, corrected in
// place where the convertor can, and the row label turns blue or red. AddressEditView is the same
// over the address field with host-name lookup.
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "common/object/IConvertor.h"
#include "gui/control/Edit.h"
#include "gui/draw/Font.h"
#include "gui/view/IView.h"
#include "gui/view/ViewLabel.h"
#include "runtime/String.h"

class EditView : public RefCountedAs<IView> {
 public:
  // The variable is of the type the convertor knows and outlives the view. Width 0 leaves the
  // edit's own width; more than one line makes a multi-line edit; password character 0 shows
  // the text; a null font is the default one.
  EditView(string const& name, void* variable, IConvertor* convertor, int width, int lines, char passwordChar,
           bool noWantReturn, Font* font);

  // 2 answers the edit; nothing else.
  void* getInterface(uint32_t id) override;
  bool isValid() override { return !error_; }
  void describeError(string& title, string& text, bool focus) override;
  IBase* createLabel(IBase* parent) override;
  IBase* createWidget(IBase* parent, IBase* label) override;
  void load() override;
  // A text the convertor refuses never reaches the variable: the view stays in error and the
  // variable keeps what it held.
  void store() override;
  bool isChanged() override;
  void enable() override;
  void disable() override;
  bool isEnabled() override { return enableCount_ >= 0; }

  // Makes the edit; the base makes a plain edit field.
  virtual Edit* createEdit(IBase* parent, bool multiline);

  // Read-only also returns the label item to Unchanged.
  void setEditable(bool on);
  // Puts the text in and returns the label item to Unchanged.
  void setText(string const& text);
  // The edit's text as typed (untrimmed); empty before the widget exists.
  string getText() const;
  void setFocus();
  void onTextChanged(IEvent* event);

  Edit* getEdit() const { return edit_; }
  ViewLabel* getViewLabel() const { return label_; }
  uint32_t getLabelItem() const { return item_; }
  string const& getName() const { return name_; }
  IConvertor* getConvertor() const { return convertor_; }

 protected:
  ~EditView() override = default;
  void setState(LabelState state);

  string name_;
  void* variable_;
  bool error_ = false;
  ref_ptr<IConvertor> convertor_;
  ref_ptr<ViewLabel> label_;
  uint32_t item_ = 0;
  ref_ptr<Edit> edit_;
  ref_ptr<Subscription> changeSubscription_;
  // Set while the view writes the text itself, so that the notification it causes is ignored.
  bool loading_ = false;
  int width_;
  int lines_;
  char passwordChar_;
  bool noWantReturn_;
  ref_ptr<Font> font_;
  int enableCount_ = 0;
};

class AddressEditView final : public EditView {
 public:
  AddressEditView(string const& name, uint32_t* variable, IConvertor* convertor)
      : EditView(name, variable, convertor, 0, 1, 0, false, nullptr) {}
  // The address field, whatever the number of lines.
  Edit* createEdit(IBase* parent, bool multiline) override;
};
