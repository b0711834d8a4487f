// TableMenuBinder: attaches an owner's context-menu handlers to a table for as long as the binder
// lives: the menu-filling handler to the table's context menu event (a TableMenuEvent whose menu
// the handler fills) and the command handler to its menu command event (the chosen item). The
// owner keeps the binder in a field; dropping it detaches both, the command handler first.
#pragma once

#include "base/MemberListener.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "gui/table/Table.h"

class TableMenuBinder final : public RefCounted {
 public:
  // The handlers may be declared in any base of Owner and may be virtual (resolved at each call).
  template <class Owner, class FillDeclarer, class FillEvent, class CommandDeclarer, class CommandEvent>
  TableMenuBinder(Table* table, Owner* owner, void (FillDeclarer::*fill)(FillEvent*),
                  void (CommandDeclarer::*command)(CommandEvent*)) {
    menuSubscription_ = subscribe(table->contextMenuEvent(), makeListener(owner, fill));
    commandSubscription_ = subscribe(table->menuCommandEvent(), makeListener(owner, command));
  }
  ~TableMenuBinder() override {
    commandSubscription_ = nullptr;
    menuSubscription_ = nullptr;
  }

 private:
  ref_ptr<Subscription> menuSubscription_;
  ref_ptr<Subscription> commandSubscription_;
};
