// Stand-ins for the form tests: views that make real label and widget windows (or none) and
// count their calls, choice and check views whose value a test sets, and a dialog service that
// records each message box before showing the toolkit's real one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Dependee.h"
#include "common/confirm/ToolkitDialogs.h"
#include "gui/control/Label.h"
#include "gui/control/MessageDialog.h"
#include "gui/tests/view/ViewTesting.h"
#include "gui/view/ViewLabel.h"

namespace formtest {

// A view with a real label ("<name>:") and a real widget (a label "<name> widget"), either of
// which may be left out.
class RowView : public viewtest::FakeView {
 public:
  RowView(std::string name, bool withLabel, bool withWidget, bool valid = true)
      : FakeView(std::move(name), valid, true), withLabel(withLabel), withWidget(withWidget) {}
  IBase* createLabel(IBase* parent) override {
    return withLabel ? createViewLabel(parent, string((name + ":").c_str())) : nullptr;
  }
  IBase* createWidget(IBase* parent, IBase*) override {
    ++widgetsMade;
    if (!withWidget)
      return nullptr;
    widget = ::createLabel(parent, string((name + " widget").c_str()), false);
    return widget.get();
  }
  // Describes its error with an empty text when silent.
  void describeError(string& title, string& text, bool focus) override {
    FakeView::describeError(title, text, focus);
    if (silent)
      text = string();
  }
  bool withLabel;
  bool withWidget;
  bool silent = false;
  int widgetsMade = 0;
  ref_ptr<Label> widget;
};

// A choice view whose value the test sets; set() fires the change event.
class ChoiceStub : public viewtest::FakeView, public IChoiceView {
 public:
  explicit ChoiceStub(uint32_t value) : FakeView("choice", true, true), value(value), change(new Dependee) {}
  void* getInterface(uint32_t id) override {
    return id == IChoiceView::id ? static_cast<IChoiceView*>(this) : nullptr;
  }
  uint32_t getValue() override { return value; }
  IDependee* changeEvent() override { return change; }
  void set(uint32_t v) {
    value = v;
    change->fire(nullptr);
  }
  // Choice views fire their change event when they are enabled or disabled.
  void enable() override {
    FakeView::enable();
    change->fire(nullptr);
  }
  void disable() override {
    FakeView::disable();
    change->fire(nullptr);
  }
  uint32_t value;
  ref_ptr<Dependee> change;
};

// A check view whose state the test sets; set() fires the change event.
class CheckStub : public viewtest::FakeView, public IBoolView {
 public:
  explicit CheckStub(bool on) : FakeView("check", true, true), on(on), change(new Dependee) {}
  void* getInterface(uint32_t id) override {
    return id == IBoolView::id ? static_cast<IBoolView*>(this) : nullptr;
  }
  bool getValue() override { return on; }
  IDependee* changeEvent() override { return change; }
  void set(bool v) {
    on = v;
    change->fire(nullptr);
  }
  void enable() override {
    FakeView::enable();
    change->fire(nullptr);
  }
  void disable() override {
    FakeView::disable();
    change->fire(nullptr);
  }
  bool on;
  ref_ptr<Dependee> change;
};

// Records "<caption>|<text>" of every message box, then opens the real one.
class RecordingDialogs final : public IDialogService {
 public:
  RecordingDialogs() { installDialogService(this); }
  ~RecordingDialogs() override {
    for (ref_ptr<MessageDialog> const& box : shown)
      box->close();
    installDialogService(nullptr);
  }
  IDialog* showMessageBox(IWindow* parent, string const& caption, string const& text,
                          EventListener* listener) override {
    seen.push_back(std::string(caption.c_str()) + "|" + text.c_str());
    shown.push_back(createMessageBox(parent, caption, text, listener));
    return shown.back().get();
  }
  IDialog* askYesNo(IWindow* parent, string const& caption, string const& text,
                    EventListener* listener) override {
    seen.push_back(std::string("question ") + caption.c_str() + "|" + text.c_str());
    shown.push_back(createQuestion(parent, caption, text, listener));
    return shown.back().get();
  }
  std::vector<std::string> seen;
  std::vector<ref_ptr<MessageDialog>> shown;
};

}  // namespace formtest
