// CheckedListField: a form row choosing a set of entries with a checked list. With a list
// target it carries an "Edit List" button that opens the panel of that list through an opener
// the client registers (the toolkit knows no panels).
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "base/Subscription.h"
#include "common/object/IEnum.h"
#include "common/session/Session.h"
#include "gui/control/Toolbar.h"
#include "gui/layout/BorderPane.h"
#include "gui/view/Field.h"
#include "runtime/Vector.h"

class CheckedListField final : public Field {
 public:
  static constexpr int editListId = 1;
  static constexpr uint32_t editListImage = 2014;
  // Opens the panel of a list (its target id) in the program's top window.
  using ListOpener = function<void(Session* session, int target)>;

  // The variable holds the checked ids, or for an exclude list the unchecked ones. A target of
  // -1 gives no "Edit List" button.
  CheckedListField(string const& name, vector<uint32_t>* variable, IEnum* entries, bool exclude,
                   int visibleRows, Session* session, int listTarget);
  ValueControl* createControl(IBase* parent) override;

  // The press of "Edit List".
  void onEditList(IEvent* event);
  BorderPane* getPane() const { return pane_; }
  Toolbar* getToolbar() const { return toolbar_; }

  // The client's opener of list panels; answers the one set before.
  static ListOpener setListOpener(ListOpener const& opener);

 protected:
  IBase* rowWidget() override;

 private:
  ~CheckedListField() override = default;

  ref_ptr<IEnum> entries_;
  bool exclude_;
  int visibleRows_;
  ref_ptr<Session> session_;
  int listTarget_;
  ref_ptr<BorderPane> pane_;
  ref_ptr<Toolbar> toolbar_;
  ref_ptr<Subscription> itemSubscription_;
};

[[nodiscard]] CheckedListField* createCheckedListField(string const& name, vector<uint32_t>* variable,
                                                       IEnum* entries, int visibleRows, Session* session,
                                                       int listTarget);
[[nodiscard]] CheckedListField* createExcludeListField(string const& name, vector<uint32_t>* variable,
                                                       IEnum* entries, int visibleRows, Session* session,
                                                       int listTarget);
