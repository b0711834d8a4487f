// OidTree: the OID chooser, a popup under the mouse with a tree of MIB nodes. A click on a row
// hands the row's node to the listener and closes the chooser; a click elsewhere (the table
// losing the focus) closes it without a choice. Closing waits for a zero-delay timer, so that
// the click's own handling finishes first, and saves the table's state (expanded rows, order,
// scroll positions) into the settings holder, from which the next chooser starts. The chooser
// lives until its popup window is destroyed.
#pragma once

#include "base/Function.h"
#include "base/OldMessage.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "base/Timer.h"
#include "common/object/IEnum.h"
#include "common/object/gen/TypeClasses.h"
#include "gui/table/ColumnValue.h"
#include "gui/table/Table.h"
#include "gui/window/PopupPane.h"

class Session;

class OidTree final : public RefCountedAs<IBase> {
 public:
  using Listener = function<void(MibNode*)>;

  // settings may be null; column is what the one column "Name" shows.
  OidTree(IWindow* parent, IEnum* nodes, Listener const& listener, OldMessage* settings,
          IColumnValue* column);

  // The popup's window for every id.
  void* getInterface(uint32_t id) override;

  // Rows that are not MIB nodes (a walk's result tree) reach this listener instead, as they are.
  void setRowListener(function<void(BaseObject*)> listener) { rowListener_ = listener; }

  // Saves the table's state and closes the popup (now).
  void close();
  // Closes through a zero-delay timer.
  void closeSoon();
  bool closing() const { return closeTimer_ != nullptr; }
  // Until its window is destroyed.
  bool isOpen() const { return self_ != nullptr; }

  PopupPane* popup() const { return popup_; }
  Table* table() const { return table_; }

 private:
  ~OidTree() override = default;
  void onClick(TableEvent* event);
  void onFocusLost(IEvent* event);
  void onDestroyed(IEvent* event);

  ref_ptr<IEnum> nodes_;
  Listener listener_;
  function<void(BaseObject*)> rowListener_;
  OldMessage* settings_;
  ref_ptr<PopupPane> popup_;
  ref_ptr<Table> table_;
  ref_ptr<SubscriptionList> subscriptions_;
  ref_ptr<Timer> closeTimer_;
  // The chooser holds itself while its window lives.
  ref_ptr<OidTree> self_;
};

// The chooser over the session's MIB (createOidChooserEnum), its one column the dense name, with
// the process-wide settings holder. Null without a "Mib Node" mirror.
// The holder selectOid's choosers share.
OldMessage* oidChooserSettings();
ref_ptr<OidTree> selectOid(IWindow* parent, Session* session, OidTree::Listener const& listener);
