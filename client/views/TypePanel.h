// TypePanel: the table of contents of the server, the view under "Object List". Each row is one
// collection (a type's list, a panel, a map, a chart); a click or an activation, as the
// configuration's contents pane behaviour says, asks the container to show it. Its toolbar
// carries the server-wide "Undo" and "Redo", which follow the server's history actions, and
// "Settings", which opens the server settings.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "client/panel/ListPanel.h"
#include "common/mirror/MirrorRefresher.h"

class ObjectList;
class TableMenuBinder;

class TypePanel final : public ListPanel {
 public:
  enum Item : int { UndoItem = 500, RedoItem = 501, SettingsItem = 503, OpenSeparatelyItem = 505 };
  static constexpr uint32_t iconId = 255;
  static constexpr uint32_t features = 2048;

  // The collection is ignored: the panel always shows the session's collections.
  TypePanel(Session* session, IBase* parent, ObjectList* collection);

  string getTitle() override { return "Contents"; }
  uint32_t featureFlags() override { return features; }

  // Both mirrors are fresh: "Settings" on, "Undo" and "Redo" from the whole history.
  void onHistoryFresh();
  // One history notification (0 added, 1 changed, 2 removed, 3 reset).
  void onHistoryChanged(unsigned kind, BaseObject* action);
  // "Settings": raises the "config" window of the configuration, else opens it.
  void onSettings();

  AMirror* configMirror() const { return config_; }
  AMirror* historyMirror() const { return history_; }

 private:
  ~TypePanel() override;

  void onButton(IEvent* event);
  void onClick(IEvent* event);
  void onActivateRow(IEvent* event);
  void onDragRow(IEvent* event);
  void onRowMenu(IEvent* event);
  void onRowMenuCommand(IEvent* event);
  // Shows the row through the show hook when the behaviour wants this event (0: a click).
  void showIfBehaviour(BaseObject* row, bool click);
  void setUndo(BaseObject* action);
  void setRedo(BaseObject* action);
  // The action before the one given (the last one for null), or null.
  BaseObject* actionBefore(BaseObject* action) const;

  ref_ptr<MirrorRefresher> refresher_;
  ref_ptr<TableMenuBinder> rowMenu_;
  ref_ptr<SubscriptionList> events_;
  ref_ptr<AMirror> config_;
  ref_ptr<AMirror> history_;
  uint32_t menuRow_ = BaseObject::noId;
};
