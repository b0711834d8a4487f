// InfoView: a value shown read-only, in a selectable label or, over several lines, a read-only
// edit; it follows its convertor's change event, so texts that age (a time shown as its age)
// stay current. OptionalInfoView shows the empty text while the value is unset. Info views are
// never changed, never invalid and count as disabled, so a form's validation passes them by.
#pragma once

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "common/object/IConvertor.h"
#include "gui/control/Edit.h"
#include "gui/control/Label.h"
#include "gui/view/IView.h"
#include "gui/view/ViewLabel.h"

class InfoView : public RefCountedAs<IView> {
 public:
  // Width 0 sizes the label from its text; more than one line makes a read-only edit.
  InfoView(string const& name, void const* variable, IConvertor* convertor, int width, int lines);

  // 2 the edit (when the widget is one), 1 the widget's window; null before createWidget.
  void* getInterface(uint32_t id) override;
  bool isValid() override { return true; }
  IBase* createLabel(IBase* parent) override;
  IBase* createWidget(IBase* parent, IBase* label) override;
  void load() override;
  void store() override {}
  bool isChanged() override { return false; }
  void enable() override {}
  void disable() override {}
  bool isEnabled() override { return false; }

  // The text shown now (empty before createWidget).
  string getShownText() const;

 protected:
  ~InfoView() override = default;
  void show(string const& text);
  void onConvertorChanged(IEvent* event);

  string name_;
  void const* variable_;
  ref_ptr<IConvertor> convertor_;
  int width_;
  int lines_;
  ref_ptr<ViewLabel> label_;
  ref_ptr<Label> labelWidget_;
  ref_ptr<Edit> editWidget_;
  ref_ptr<Subscription> convertorSubscription_;
};

class OptionalInfoView final : public InfoView {
 public:
  OptionalInfoView(string const& name, void const* variable, IConvertor* convertor)
      : InfoView(name, variable, convertor, 0, 0) {}
  // The value's text as it is while the value is set, else the empty text.
  void load() override;
};

// Each line feed that no carriage return precedes becomes CR LF; CR LF stays.
string toCrLf(string const& text);
