// ConnectPanel: the band below the main window's toolbar while no server is connected. Its form
// edits the settings of the server to connect to; its table keeps the saved servers, from which
// a row is copied into the form by selecting it and connected by activating it.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "client/main/ServerEntry.h"
#include "client/object/ObjectTable.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/layout/BorderPane.h"

class ConnectPanel : public RefCounted {
 public:
  // Toolbar items.
  static constexpr int connectItem = 1;
  static constexpr int spacerItem = 2;
  static constexpr int saveItem = 3;
  static constexpr int removeItem = 4;
  // Ports a server can listen on: 0 is no port to connect to.
  static constexpr uint32_t minPort = 1;
  static constexpr uint32_t maxPort = 65535;

  // Builds the panel in the parent pane over the entry and loads the form from it.
  ConnectPanel(IBase* parentPane, ServerEntry* entry);

  // Every interface is the pane's (1: its window).
  void* getInterface(uint32_t id) override;

  // The three toolbar actions; each first stores the form (nothing happens when a row is
  // invalid; its error is shown).
  void connect();
  void save();
  void remove();
  // Shows the entry's current settings again (after something other than the form changed them).
  void reload();
  // The keyboard focus to the form's first field (the server).
  void focusForm();

  BorderPane* pane() const { return pane_; }
  Toolbar* toolbar() const { return toolbar_; }
  // The seven rows, in order: server, mode, port, user name, password, remember password, comment.
  Form* form() const { return form_; }
  ObjectTable* serverTable() const { return serverTable_; }
  ServerEntry* entry() const { return entry_; }

 protected:
  ~ConnectPanel() override = default;

 private:
  void onConnectItem(IEvent* event);
  void onSaveItem(IEvent* event);
  void onRemoveItem(IEvent* event);
  void onServerSelected(IEvent* event);
  void onServerActivated(IEvent* event);
  // Stores the form into the entry's settings; false (the error shown) when a row is invalid.
  bool applyForm();

  ref_ptr<BorderPane> pane_;
  ref_ptr<SubscriptionList> subscriptions_;
  ref_ptr<Form> form_;
  ref_ptr<Toolbar> toolbar_;
  ref_ptr<ObjectTable> serverTable_;
  Table* table_ = nullptr;
  ref_ptr<ServerEntry> entry_;
};
