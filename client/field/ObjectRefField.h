// ObjectRefField: a form row for the id of an object, chosen in a combo box (or shown read-only),
// with two buttons beside it: "Edit" opens the chosen object's settings window (enabled only while
// the id names one of the objects), "Edit List" opens the panel of the objects' list.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "client/field/InnerViewField.h"
#include "gui/view/IView.h"
#include "runtime/String.h"

class BorderPane;
class FlowPane;
class IEnum;
class Session;
class SubscriptionList;
class Toolbar;

class ObjectRefField final : public InnerViewField {
 public:
  static constexpr int editItem = 1;
  static constexpr int editListItem = 2;

  ObjectRefField(string const& name, uint32_t* variable, Session* session, IEnum* objects, IEnum* choices,
                 bool readOnly);

  // 26 answers the inner view's choice (none for a read-only field).
  void* getInterface(uint32_t id) override;
  IBase* createLabel(IBase* parent) override;
  IBase* createWidget(IBase* parent, IBase* label) override;
  void load() override;
  void store() override;
  void refresh() override;

  void onEdit(IEvent* event);
  void onEditList(IEvent* event);
  // "Edit" follows the chosen id.
  void updateEdit(IEvent* event);

  Toolbar* toolbar() const { return toolbar_; }
  // The id of the objects' list: the enumeration's own id, else the list its mirror reads.
  uint32_t listId() const;

 private:
  ~ObjectRefField() override = default;
  void updateEditFor(uint32_t id);

  ref_ptr<Session> session_;
  ref_ptr<IEnum> objects_;
  ref_ptr<IEnum> choices_;
  string name_;
  uint32_t* variable_;
  uint32_t copy_ = 0;
  bool readOnly_;
  ref_ptr<BorderPane> border_;
  ref_ptr<FlowPane> row_;
  IChoiceView* choice_ = nullptr;
  ref_ptr<Toolbar> toolbar_;
  ref_ptr<SubscriptionList> subscriptions_;
};

[[nodiscard]] ObjectRefField* createObjectRefField(string const& name, uint32_t* variable, Session* session,
                                                   IEnum* objects, IEnum* choices);
[[nodiscard]] ObjectRefField* createObjectRefInfoField(string const& name, uint32_t* variable,
                                                       Session* session, IEnum* objects, IEnum* choices);
