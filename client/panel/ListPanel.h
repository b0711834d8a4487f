// ListPanel: the panel that lists one collection of server objects in an object table and gives
// it the standard actions (add, open, remove, copy, paste, move, enable, disable, notes) as
// toolbar buttons, keys and row menu items, sent through the session's Confirmer or carried out
// by opening settings windows. The per-type list views derive from it: their constructor adds
// columns and filters, then calls addStandardActions. Which actions a panel has is set by its
// feature bits (ListActions.h). GUI thread only.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "base/OldMessage.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "client/object/ObjectArray.h"
#include "client/panel/ListActions.h"
#include "client/panel/PanelBase.h"
#include "common/mirror/AMirror.h"
#include "common/object/BaseObject.h"
#include "common/object/ObjectProperty.h"
#include "common/xml/IXmlStore.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class IColumnValue;
class IDialog;
class IObjectFilter;
class ObjectTable;
class Session;
class SortedEnum;
class Table;
class TableMenuBinder;
class WindowManager;

class ListPanel : public PanelBase {
 public:
  // The collection may be null (an empty list); the owner object, when given, is the target of
  // "Paste".
  ListPanel(IBase* parent, Session* session, AMirror* collection, BaseObject* owner);

  void addRef() override { ++count_; }
  void release() override {
    if (--count_ == 0)
      delete this;
  }
  void* getInterface(uint32_t id) override { return PanelBase::getInterface(id); }

  // The object table's state around the base's.
  void load(OldMessage const& message) override;
  void save(OldMessage& message) override;

  // "Add": a settings window for a new object of the collection's type.
  virtual void newObject();
  // The settings window for the objects, when the panel makes its own (count 0); null lets the
  // opener pick the type's window.
  virtual IBase* createWindow(ObjectArray* objects) { return nullptr; }
  virtual void selectionChanged() {}
  virtual uint32_t featureFlags() { return listactions::defaultFeatures; }

  // Called once by the derived constructor after its columns.
  void addStandardActions();
  // The "Notes" column: the texts of the notes naming each row's object (with HasNotes and a
  // collection only).
  void addNotesColumn();

  // Forwarders to the object table.
  void addColumn(IColumnValue* value, char const* title, int width, bool visible, bool hideTitle);
  void setFilter(IObjectFilter* filter);
  void addFilterView(char const* name, SortedEnum* choices);
  void addFilter(char const* name, MemberAccess member, IEnum* reference, bool memberIsList);
  void addDeviceAddressField(MemberAccess member);
  void addDeviceIdField(MemberAccess member);

  // Opens the objects: the panel's own window registered with the window manager, else the
  // opener's window for the type.
  void openObjects(ObjectArray* objects);

  // The actions, public for the tests.
  void onRemove(bool alwaysAsk = false);
  void onCopy();
  void onPaste();
  void onEnable() { setEnabledAll(true); }
  void onDisable() { setEnabledAll(false); }
  void onNotes();
  // Enables "Paste" exactly while the clipboard holds objects of the collection's type.
  void updatePaste(IEvent* event = nullptr);

  ObjectTable* objectTable() const { return objectTable_; }
  Table* table() const;
  AMirror* collection() const { return collection_; }
  string const& typeName() const { return typeName_; }
  Session* session() const { return session_; }

 protected:
  ~ListPanel() override;

 private:
  // The selected ids whose objects the collection still holds, in selection order.
  vector<uint32_t> selectedIds() const;
  void setEnabledAll(bool enabled);
  void onSelection(IEvent* event);
  void onActivate(IEvent* event);
  void onRowsDropped(IEvent* event);
  void onKey(IEvent* event);
  void onButton(IEvent* event);
  void onRowMenu(IEvent* event);
  void onRowMenuCommand(IEvent* event);
  void onTableLayoutChanged(IEvent* event);
  void onPaneDestroyed(IEvent* event);
  void onPasteAnswer(IEvent* event);
  void onRemoveAnswer(IEvent* event);
  void runCommand(int command);
  void openSettings();
  void notesOf(uint32_t id);
  WindowManager* windowManager() const;

  ref_ptr<Subscription> clipboardSubscription_;
  ref_ptr<TableMenuBinder> rowMenuBinding_;
  ref_ptr<Session> session_;
  ref_ptr<ObjectTable> objectTable_;
  ref_ptr<SubscriptionList> subscriptions_;
  ref_ptr<IBase> windowManager_;
  ref_ptr<AMirror> collection_;
  string typeName_;
  ref_ptr<BaseObject> owner_;
  int count_ = 0;
  uint32_t flags_ = 0;
  bool actionsAdded_ = false;
  // The open paste or removal question and what it is about.
  ref_ptr<IDialog> question_;
  ref_ptr<IXmlStore> pasteStore_;
  vector<uint32_t> removing_;
};
