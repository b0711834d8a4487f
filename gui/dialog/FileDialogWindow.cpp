// The save and open dialog window: building, listing, layout and the answer.
#include "gui/dialog/FileDialogWindow.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "base/MemberListener.h"
#include "common/confirm/AnswerEvent.h"
#include "common/files/PathText.h"
#include "gui/dialog/DialogPaths.h"
#include "gui/dialog/DialogWindowPlacement.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/TableEvents.h"
#include "gui/window/WindowClasses.h"
#include "gui/window/WindowProc.h"
#include "platform/Win32.h"

namespace {

// Carries out one save or open request as a window: the constructor builds the controls and lists
// the request's folder, showFolder moves between folders, and confirm turns the typed name or the
// selected rows into the answer. Row ids count from 1 and match entries_ by position, because
// showFolder replaces rows and entries together. Saving over an existing file takes a detour
// through a question, whose reply arrives later in onReplaceAnswer. Results are posted once,
// guarded by answered_; the window is then hidden, and the object lives on its own reference until
// that window is destroyed.
char const fileDialogClass[] = "qendrova_filedlg";
constexpr int dialogMargin = 8;
constexpr int rowHeight = 22;
constexpr int captionWidth = 90;
constexpr int rowGap = 6;

// A success is remembered; a failed registration is tried again at the next call.
bool registerFileDialogClass() {
  static bool registered = false;
  if (!registered)
    registered = registerWindowClass(fileDialogClass, 0, true, COLOR_BTNFACE + 1, nullptr, 0, 0);
  return registered;
}

// The texts of a filter, each ended by a NUL, up to the empty one (or the end).
vector<string> filterTexts(string const& filter) {
  vector<string> texts;
  char const* p = filter.data();
  char const* end = p + filter.size();
  while (p < end && *p) {
    unsigned n = unsigned(std::strlen(p));
    // Keeps a last text without its own NUL inside the filter. "Text\0*.txt\0" gives "Text" and
    // "*.txt".
    if (p + n > end)
      n = unsigned(end - p);
    texts.push_back(string(p, n));
    p += n + 1;
  }
  return texts;
}

// A file here is whatever exists and is not a folder, and a link counts as what it points to. A
// path that cannot be examined, for whatever reason, counts as missing.
enum class PathKind { missing, file, folder };

PathKind kindOf(string const& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0)
    return PathKind::missing;
  return S_ISDIR(st.st_mode) ? PathKind::folder : PathKind::file;
}

}  // namespace

// The order of the steps matters: the filter index is put in range before patterns are taken from
// it, the type is selected before its listener is added, and showFolder runs last because it needs
// the labels, the table and the patterns.
FileDialogWindow::FileDialogWindow(FileDialogRequest* request) : request_(request) {
  if (!registerFileDialogClass())
    return;
  window_ = createWindow(nullptr, this, fileDialogClass, request->title,
                         WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, 0);
  if (!window_)
    return;
  // Released when the window is gone.
  addRef();
  holdsItself_ = true;
  subscriptions_ = createSubscriptionList();
  subscriptions_->add(window_->destroyEvent(), makeListener(this, &FileDialogWindow::onWindowDestroyed));
  subscriptions_->add(window_->setFocusEvent(), makeListener(this, &FileDialogWindow::onWindowFocused));

  vector<string> texts = filterTexts(request->filter);
  // Texts come in pairs of description and patterns; a last description without patterns is
  // dropped, so three texts make one type.
  for (unsigned i = 0; i + 1 < texts.size(); i += 2) {
    descriptions_.push_back(texts[i]);
    patterns_.push_back(texts[i + 1]);
  }
  if (descriptions_.empty()) {
    descriptions_.push_back("All Files");
    patterns_.push_back("*");
  }
  // The index counts from 1. With two types, 0 or 3 becomes 1, which exists because the list was
  // filled above if it was empty. The corrected value stays in the request.
  if (request->filterIndex < 1 || request->filterIndex > descriptions_.size())
    request->filterIndex = 1;
  lister_.setPatterns(patternsOf(request->filterIndex));

  folderLabel_ = createLabel(window_, string(), false);
  errorLabel_ = createLabel(window_, string(), true);
  table_ = createTable(window_);
  nameLabel_ = createLabel(window_, "File name:", false);
  name_ = createEdit(window_, false, false, false, true, nullptr);
  typeLabel_ = createLabel(window_, "Files of type:", false);
  typeEnum_ = new NameListEnum(descriptions_);
  types_ = createComboBox(window_, typeEnum_, false, false, nullptr, -1, -1);
  buttons_ = createToolbar(window_, false);
  if (!folderLabel_ || !errorLabel_ || !table_ || !nameLabel_ || !name_ || !typeLabel_ || !types_ ||
      !buttons_)
    return;
  // The error text and the table share one rectangle in layout, so one of them is hidden whenever
  // the other shows.
  errorLabel_->getWindow()->show(false);
  table_->addColumn(createTextColumn(&BaseObject::nameMember), "Name", 400, true);
  table_->setStrictOrder(true);
  subscriptions_->add(table_->clickEvent(), makeListener(this, &FileDialogWindow::onRowClicked));
  subscriptions_->add(table_->activateEvent(), makeListener(this, &FileDialogWindow::onRowActivated));
  name_->setText(request->fileName);
  types_->setSelectedId(request->filterIndex);
  subscriptions_->add(types_->selectionEvent(), makeListener(this, &FileDialogWindow::onTypeChosen));
  bool save = request->kind == file_dialog_kind::save;
  buttons_->addTrailingItem(confirmId, save ? "Save" : "Open", nullptr, nullptr, string());
  buttons_->addTrailingItem(cancelId, "Cancel", nullptr, nullptr, string());
  buttons_->setDefaultItem(confirmId);
  buttons_->setCancelItem(cancelId);
  subscriptions_->add(buttons_->itemEvent(confirmId), makeListener(this, &FileDialogWindow::onButton));
  subscriptions_->add(buttons_->itemEvent(cancelId), makeListener(this, &FileDialogWindow::onButton));
  showFolder(request->folder.empty() ? string("/") : request->folder);
}

void* FileDialogWindow::getInterface(uint32_t id) {
  return id == iid::window ? static_cast<IWindow*>(window_.get()) : nullptr;
}

// An index out of range gives "*", which the lister takes as every file.
string FileDialogWindow::patternsOf(uint32_t index) const {
  return index >= 1 && index <= patterns_.size() ? patterns_[index - 1] : string("*");
}

// Lists into a local vector first, so a failure leaves entries_ and the rows as they were. Callers
// learn of a failure from error_, which is empty after a success.
void FileDialogWindow::showFolder(string const& folder) {
  if (!table_)
    return;
  // The closing "/" lets the other methods build paths as folder_ + name. Being a copy, it also
  // lets onTypeChosen pass folder_ itself.
  string wanted = folder.empty() || folder.c_str()[folder.size() - 1] == '/' ? folder : folder + "/";
  vector<DirectoryEntry> listed;
  string error;
  // "x/" is listed as "x" only for the message; the system takes either.
  if (!lister_.list(wanted, listed, error)) {
    // A folder that cannot be read keeps the dialog where it was (or empty) and says why.
    error_ = error;
    errorLabel_->setText(error_);
    errorLabel_->getWindow()->show(true);
    table_->getWindow()->show(false);
    // Only a failed first listing gets here with no folder; taking the wanted one gives the label
    // and later paths something to stand on.
    if (folder_.empty())
      folder_ = wanted;
    folderLabel_->setText(folder_);
    layout();
    return;
  }
  error_ = string();
  errorLabel_->getWindow()->show(false);
  table_->getWindow()->show(true);
  folder_ = wanted;
  entries_ = std::move(listed);
  vector<string> names;
  names.reserve(entries_.size());
  // The "/" after a folder is for display; the entry keeps the bare name. The order is that of
  // entries_, which is what entryOf relies on.
  for (DirectoryEntry const& e : entries_)
    names.push_back(e.folder ? e.name + "/" : e.name);
  rows_ = new NameListEnum(names);
  table_->setObjects(rows_);
  folderLabel_->setText(folder_);
  layout();
}

// Row id 1 is entries_[0]. The pointer goes stale as soon as showFolder replaces entries_.
DirectoryEntry const* FileDialogWindow::entryOf(BaseObject* row) const {
  if (!row)
    return nullptr;
  uint32_t id = row->getId();
  return id >= 1 && id <= entries_.size() ? &entries_[id - 1] : nullptr;
}

void FileDialogWindow::onRowClicked(IEvent* event) {
  DirectoryEntry const* entry = entryOf(static_cast<TableEvent*>(event)->object);
  if (entry && !entry->folder)
    name_->setText(entry->name);
}

void FileDialogWindow::onRowActivated(IEvent* event) {
  DirectoryEntry const* entry = entryOf(static_cast<TableEvent*>(event)->object);
  if (!entry)
    return;
  if (!entry->folder) {
    name_->setText(entry->name);
    confirm();
    return;
  }
  // Copied because showFolder replaces the vector that entry points into.
  string name = entry->name;
  showFolder(name == ".." ? parentDirectory(folder_) : folder_ + name + "/");
}

// Choosing the current type again does not list the folder anew. The new index goes into the
// request at once, so it stays there even after Cancel.
void FileDialogWindow::onTypeChosen(IEvent*) {
  uint32_t id = 0;
  if (!types_->getSelectedId(&id) || id == request_->filterIndex)
    return;
  request_->filterIndex = id;
  lister_.setPatterns(patternsOf(id));
  showFolder(folder_);
}

void FileDialogWindow::onButton(ToolbarEvent* event) {
  if (event->getItemId() == confirmId)
    confirm();
  else if (event->getItemId() == cancelId)
    cancel();
}

// The request is not answered, so the dialog stays open and the name can be corrected.
void FileDialogWindow::refuse(string const& text) {
  ref_ptr<MessageDialog> box = createMessageBox(window_, request_->title, text, nullptr);
}

// Tries the cases in order: several selected files, "..", a path with "/", a plain name that is a
// folder, then a file to save or open. Cases that merely move to another folder return without an
// answer. Nothing happens while the replace question is open.
void FileDialogWindow::confirm() {
  if (answered_ || question_ || !name_)
    return;
  // Keeps the object alive to the end of the method, even if a call below leads to the window's
  // destruction and with it the release of its own reference.
  ref_ptr<FileDialogWindow> hold = this;
  // Several selected files of a multiple choice are the answer as they stand.
  if (request_->multiple && table_->getWindow()->isVisible()) {
    vector<string> chosen;
    // Walking the displayed ids puts the names in the order shown, not the order of selection.
    // Selected folders are left out.
    for (uint32_t id : table_->displayedIds()) {
      vector<uint32_t> selected;
      table_->getSelectedIds(selected);
      if (std::find(selected.begin(), selected.end(), id) == selected.end())
        continue;
      DirectoryEntry const* entry = id >= 1 && id <= entries_.size() ? &entries_[id - 1] : nullptr;
      if (entry && !entry->folder)
        chosen.push_back(entry->name);
    }
    // A single selected file is not taken here; the name field decides then, so a name typed over
    // it counts.
    if (chosen.size() > 1) {
      request_->folder = folder_;
      request_->chosenNames = chosen;
      request_->fileName = folder_ + chosen[0];
      answer(true);
      return;
    }
  }
  string name = name_->getTrimmedText();
  if (name.empty())
    return;
  // Must come before the plain name check, which would refuse "..".
  if (name == "..") {
    name_->setText(string());
    showFolder(parentDirectory(folder_));
    return;
  }
  // A whole path typed into the name goes where it says, as in any file dialog: its folder is
  // shown (and the answer made there), a folder is opened.
  if (name.find('/') != string::npos) {
    // With "/home/a/" shown, "../b/x.csv" becomes "/home/b/x.csv", which is split into "/home/b/"
    // and "x.csv".
    string path = resolveTypedPath(folder_, name);
    if (kindOf(path) == PathKind::folder) {
      name_->setText(string());
      showFolder(path);
      return;
    }
    string folder, base;
    splitProposedPath(path, folder, base);
    if (kindOf(folder) != PathKind::folder) {
      refuse("\"" + folder + "\" is not a folder.");
      return;
    }
    showFolder(folder);
    // If the listing failed, folder_ is still the old folder, and going on would put the answer in
    // the wrong place.
    if (!error_.empty() || folder_ != folder)
      return;
    name = base;
    name_->setText(name);
  }
  if (!isPlainFileName(name)) {
    refuse("\"" + name + "\" is not a file name.");
    return;
  }
  string path = folder_ + name;
  // Tested before any extension is added: typing "docs" where a folder docs exists opens it rather
  // than saving "docs.csv".
  if (kindOf(path) == PathKind::folder) {
    name_->setText(string());
    showFolder(path + "/");
    return;
  }
  if (request_->kind == file_dialog_kind::save) {
    // The extension goes on before the file is looked for, so the question is about the file that
    // would be written: "data" with extension "csv" checks "data.csv".
    string target = withExtension(path, request_->extension);
    PathKind kind = kindOf(target);
    if (kind == PathKind::folder) {
      refuse("\"" + baseName(target) + "\" is a folder.");
      return;
    }
    if (kind == PathKind::file) {
      // The save dialog used to replace files without a word; it asks first now.
      replacing_ = target;
      question_ = createQuestion(window_, request_->title,
                                 baseName(target) + " already exists.\nDo you want to replace it?",
                                 makeListener(this, &FileDialogWindow::onReplaceAnswer));
      // Without a question nothing is answered and the existing file is not chosen; the dialog
      // stays open.
      if (!question_)
        replacing_ = string();
      return;
    }
    request_->fileName = target;
    request_->folder = folder_;
    answer(true);
    return;
  }
  if (request_->mustExist && kindOf(path) != PathKind::file) {
    refuse(name + "\nFile not found.");
    return;
  }
  request_->fileName = path;
  request_->folder = folder_;
  // The vector may hold names from before, so it is emptied to leave exactly the one name.
  request_->chosenNames.clear();
  request_->chosenNames.push_back(name);
  answer(true);
}

// question_ and replacing_ are cleared first, so that confirm works again and the target serves
// one reply only. Just the value 1 replaces; any other reply puts the focus back in the name.
void FileDialogWindow::onReplaceAnswer(IEvent* event) {
  ref_ptr<FileDialogWindow> hold = this;
  question_ = nullptr;
  string target = replacing_;
  replacing_ = string();
  if (answered_ || static_cast<AnswerEvent*>(event)->getValue() != 1 || target.empty()) {
    if (name_)
      name_->getWindow()->setFocus();
    return;
  }
  request_->fileName = target;
  request_->folder = folder_;
  answer(true);
}

void FileDialogWindow::cancel() {
  answer(false);
}

// Callers fill in the request before this, since the message tells its receiver that the result is
// ready. Its lParam is 1 for a choice and 0 for a cancel.
void FileDialogWindow::answer(bool ok) {
  if (answered_)
    return;
  answered_ = true;
  PostThreadMessageW(GetCurrentThreadId(), fileDialogDoneMessage, request_->id, ok ? 1 : 0);
  if (window_)
    window_->show(false);
}

void FileDialogWindow::onWindowDestroyed(IEvent*) {
  if (question_) {
    ref_ptr<MessageDialog> question = question_;
    // Cleared before the close, so code run by closing finds no open question; the local reference
    // keeps the box alive meanwhile.
    question_ = nullptr;
    question->close();
  }
  // Destroyed from outside before it answered (its owner went): the request still ends.
  if (!answered_) {
    answered_ = true;
    PostThreadMessageW(GetCurrentThreadId(), fileDialogDoneMessage, request_->id, 0);
  }
  subscriptions_ = nullptr;
  if (holdsItself_) {
    holdsItself_ = false;
    // This may delete the object, so it has to stay the last step.
    release();
  }
}

void FileDialogWindow::onWindowFocused(IEvent*) {
  // Typing goes into the name as soon as the window system activates the dialog, which may be
  // after the dialog gave the edit the focus.
  if (name_ && name_->getWindow())
    name_->getWindow()->setFocus();
}

Point FileDialogWindow::getPreferredSize(int, int) {
  Point client{480, 360};
  return window_ ? window_->clientToWindowSize(client) : client;
}

// Works from both ends: the folder line from the top, the buttons and the two fields from the
// bottom, and the list takes what is left. In a 480x360 client with a 24 pixel bar, the bar starts
// at 328, the type at 300, the name at 272, and the list runs from 32 to 266.
void FileDialogWindow::layout() {
  if (!window_ || !buttons_)
    return;
  Point client = window_->getClientRect().size();
  int width = std::max(client.x - 2 * dialogMargin, 0);
  int barHeight = buttons_->getPreferredSize(0, 0).y;
  int y = dialogMargin;
  folderLabel_->getWindow()->setRect(nullptr, Rect(dialogMargin, y, dialogMargin + width, y + 18), 0);
  y += 18 + rowGap;
  int bottom = client.y - dialogMargin;
  int barTop = bottom - barHeight;
  int typeTop = barTop - rowGap - rowHeight;
  int nameTop = typeTop - rowGap - rowHeight;
  // In a very low window the list shrinks to no height instead of ending above its top.
  int listBottom = std::max(nameTop - rowGap, y);
  Rect list(dialogMargin, y, dialogMargin + width, listBottom);
  table_->getWindow()->setRect(nullptr, list, 0);
  errorLabel_->getWindow()->setRect(nullptr, list, 0);
  int fieldLeft = dialogMargin + captionWidth;
  int fieldRight = dialogMargin + width;
  nameLabel_->getWindow()->setRect(nullptr, Rect(dialogMargin, nameTop + 3, fieldLeft, nameTop + rowHeight),
                                   0);
  name_->getWindow()->setRect(nullptr, Rect(fieldLeft, nameTop, fieldRight, nameTop + rowHeight), 0);
  typeLabel_->getWindow()->setRect(nullptr, Rect(dialogMargin, typeTop + 3, fieldLeft, typeTop + rowHeight),
                                   0);
  types_->getWindow()->setRect(nullptr, Rect(fieldLeft, typeTop, fieldRight, typeTop + rowHeight), 0);
  buttons_->getWindow()->setRect(nullptr, Rect(dialogMargin, barTop, dialogMargin + width, bottom), 0);
}

bool FileDialogWindow::onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Cancelling hides the window, and reporting the message as handled keeps the default handling
  // from destroying it.
  if (msg == WM_CLOSE) {
    cancel();
    *result = 0;
    return true;
  }
  if (handleDialogShowMessage(window_, msg, wParam, lParam)) {
    *result = 0;
    return true;
  }
  return false;
}

IWindow* openFileDialogWindow(FileDialogRequest* request) {
  ref_ptr<FileDialogWindow> dialog = new FileDialogWindow(request);
  Window* window = dialog->getWindow();
  if (!window || !window->getHandle())
    return nullptr;
  if (!dialog->getButtons()) {
    // Destroying the window makes onWindowDestroyed drop the dialog's own reference; the local one
    // keeps the object valid until the return.
    window->destroy();
    return nullptr;
  }
  showCentredOnDesktop(window, dialog->getPreferredSize(-1, -1));
  if (Edit* name = dialog->getNameEdit()) {
    name->getWindow()->setFocus();
    // The whole name is selected, ready to be typed over.
    name->setSelection(0, -1);
  }
  return window;
}

// The window must be a toolkit Window; one whose handler is of another kind gives null.
FileDialogWindow* fileDialogOf(IWindow* window) {
  auto* w = static_cast<Window*>(window);
  return w ? dynamic_cast<FileDialogWindow*>(w->getHandler()) : nullptr;
}
