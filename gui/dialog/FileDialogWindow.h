// FileDialogWindow: the save and open dialog as a toolkit window: the current folder over a
// table of its sub-folders and matching files, a name edit, the filter combo and the confirm and
// "Cancel" buttons. It runs no loop of its own; its answer goes into its request and reaches
// FileDialogs as the thread message fileDialogDoneMessage. A save asks before replacing an
// existing file; a name with "/" is refused; a folder that cannot be listed shows why.
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "gui/control/ComboBox.h"
#include "gui/control/Edit.h"
#include "gui/control/Label.h"
#include "gui/control/MessageDialog.h"
#include "gui/control/Toolbar.h"
#include "gui/dialog/DirectoryLister.h"
#include "gui/dialog/FileDialogs.h"
#include "gui/dialog/NameListEnum.h"
#include "gui/table/Table.h"
#include "gui/window/IWindowHandler.h"
#include "gui/window/Window.h"

class FileDialogWindow final : public RefCountedAs<IWindowHandler> {
 public:
  static constexpr int confirmId = 1;
  static constexpr int cancelId = 2;

  explicit FileDialogWindow(FileDialogRequest* request);

  void* getInterface(uint32_t id) override;
  bool isTopLevel() const override { return true; }
  void layout() override;
  Point getPreferredSize(int widthHint, int heightHint) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // Lists the folder (ending with "/") and shows it; a failure shows its reason instead.
  void showFolder(string const& folder);
  // The confirm button: the typed name (or the selected files) checked and answered.
  void confirm();
  // Ends the dialog without a file.
  void cancel();

  Window* getWindow() const { return window_; }
  Table* getTable() const { return table_; }
  Edit* getNameEdit() const { return name_; }
  ComboBox* getTypeCombo() const { return types_; }
  Toolbar* getButtons() const { return buttons_; }
  string const& getFolder() const { return folder_; }
  // The listing's failure text, empty after a listing that worked.
  string const& getError() const { return error_; }
  vector<DirectoryEntry> const& getEntries() const { return entries_; }
  // The replace question while it is open.
  MessageDialog* getQuestion() const { return question_; }

 private:
  ~FileDialogWindow() override = default;
  void onButton(ToolbarEvent* event);
  void onRowClicked(IEvent* event);
  void onRowActivated(IEvent* event);
  void onTypeChosen(IEvent* event);
  void onReplaceAnswer(IEvent* event);
  void onWindowDestroyed(IEvent* event);
  // The dialog itself got the keyboard (its activation): the name edit takes it.
  void onWindowFocused(IEvent* event);
  // Posts the answer once; the window stays until FileDialogs closes it.
  void answer(bool ok);
  // The patterns of the filter entry (1 = the first).
  string patternsOf(uint32_t index) const;
  // Tells the user what is wrong with the typed name.
  void refuse(string const& text);
  DirectoryEntry const* entryOf(BaseObject* row) const;

  ref_ptr<FileDialogRequest> request_;
  ref_ptr<Window> window_;
  ref_ptr<SubscriptionList> subscriptions_;
  ref_ptr<Label> folderLabel_;
  ref_ptr<Label> errorLabel_;
  ref_ptr<Table> table_;
  ref_ptr<Label> nameLabel_;
  ref_ptr<Edit> name_;
  ref_ptr<Label> typeLabel_;
  ref_ptr<ComboBox> types_;
  ref_ptr<Toolbar> buttons_;
  ref_ptr<NameListEnum> typeEnum_;
  ref_ptr<NameListEnum> rows_;
  ref_ptr<MessageDialog> question_;
  DirectoryLister lister_;
  vector<string> descriptions_;
  vector<string> patterns_;
  vector<DirectoryEntry> entries_;
  string folder_;
  string error_;
  // The path waiting for the replace question's answer.
  string replacing_;
  bool answered_ = false;
  bool holdsItself_ = false;
};

// Opens the dialog window of a save or open request and shows it; null when it cannot be made.
[[nodiscard]] IWindow* openFileDialogWindow(FileDialogRequest* request);
// The dialog of a window answered by openFileDialogWindow, or null.
FileDialogWindow* fileDialogOf(IWindow* window);
