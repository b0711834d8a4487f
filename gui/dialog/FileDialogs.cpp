// FileDialogs: requests, their ids, the pending dialog's replacement, and the results handed to
// the listeners.
#include "gui/dialog/FileDialogs.h"

#include "base/MemberListener.h"
#include "base/MsgEvent.h"
#include "base/ThreadMessageRegistry.h"
#include "common/files/PathText.h"
#include "gui/dialog/ColorDialogWindow.h"
#include "gui/dialog/DialogPaths.h"
#include "gui/dialog/FileDialogWindow.h"
#include "gui/window/IWindow.h"
#include "platform/Win32.h"

namespace {

constexpr unsigned customColorCount = 16;

// The drawing base's listener behind an EventListener: the path of a confirmed dialog, else the
// empty text.
class PathListener final : public RefCountedAs<EventListener> {
 public:
  explicit PathListener(IFileDialogs::Listener const& listener) : listener_(listener) {}
  void onEvent(IEvent* event) override {
    auto* result = static_cast<FileDialogResult*>(event);
    // The flag decides, not the path: a save that was cancelled still carries its proposed path in
    // the result.
    listener_(result->isOk() ? result->getPath() : string());
  }

 private:
  // Held by value, since the answer arrives after the starter has returned.
  IFileDialogs::Listener listener_;
};

}  // namespace

// "Table" with "csv" appends "Table (*.csv)", NUL, "*.csv", NUL. The NULs go in through push_back
// because appending a C string would stop at them.
void makeFilterEntry(string& filter, string const& description, string const& extension) {
  filter += description;
  filter += " (*.";
  filter += extension;
  filter += ")";
  filter.push_back(0);
  filter += "*.";
  filter += extension;
  filter.push_back(0);
}

FileDialogs::FileDialogs() : startFolder_(defaultStartFolder()) {
  registration_ =
      threadMessages()->add(makeListener(this, &FileDialogs::onDialogDone), int(fileDialogDoneMessage));
}

FileDialogs::~FileDialogs() {
  registration_ = nullptr;
  // Unlike closePending, this tells no listener. The local reference keeps the request alive
  // between its erasure and the closing of its window.
  while (!requests_.empty()) {
    ref_ptr<FileDialogRequest> request = requests_.begin()->value;
    requests_.erase(requests_.begin());
    closeWindow(request);
  }
}

void FileDialogs::setStartFolder(string const& folder) {
  // "C:/data" becomes "C:/data/", so a name can be appended directly. An empty folder is tested
  // first, as it has no last character to look at.
  startFolder_ = folder.empty() || folder.c_str()[folder.size() - 1] == '/' ? folder : folder + "/";
}

uint32_t FileDialogs::nextRequestId() {
  uint32_t id = lastId_ + 1;
  // All bits set is the "no request" of callers that keep ids in signed fields; 0 is none too.
  if (id == 0xFFFFFFFF || id == 0)
    id = 1;
  // Stores the adjusted id, so the count goes on from 1 after a wrap: 0xFFFFFFFE is followed by 1,
  // then 2.
  lastId_ = id;
  return id;
}

FileDialogRequest* FileDialogs::findRequest(uint32_t id) const {
  auto found = requests_.find(id);
  return found == requests_.end() ? nullptr : found->value.get();
}

void FileDialogs::closeWindow(FileDialogRequest* request) {
  // The local reference carries the window through destroy, while the request's field is already
  // null for whatever runs during it. A request whose window never opened passes through unharmed.
  ref_ptr<IWindow> window = request->window;
  request->window = nullptr;
  if (window)
    window->destroy();
}

void FileDialogs::deliver(FileDialogRequest* request, FileDialogResult* result) {
  if (ref_ptr<EventListener> listener = request->listener)
    listener->onEvent(result);
}

void FileDialogs::closePending() {
  // Takes the first entry afresh each turn instead of iterating, because a listener called by
  // deliver may start or cancel dialogs and so change the map.
  while (!requests_.empty()) {
    ref_ptr<FileDialogRequest> request = requests_.begin()->value;
    requests_.erase(requests_.begin());
    closeWindow(request);
    // Left at its defaults: not ok and without a path, even for a save that had a proposed name.
    FileDialogResult failed;
    deliver(request, &failed);
  }
}

uint32_t FileDialogs::start(ref_ptr<FileDialogRequest> const& request) {
  request->id = nextRequestId();
  // Registered before the window opens, so that an answer posted from then on finds its request in
  // onDialogDone.
  requests_[request->id] = request;
  if (request->kind == file_dialog_kind::colour)
    request->window = openColorDialogWindow(request);
  else
    request->window = openFileDialogWindow(request);
  // A window that could not be made is reported as a cancelled dialog, through the same message.
  // The listener thus hears of it from the event loop, after the caller has received the id, and
  // never from inside the starter.
  if (!request->window)
    PostThreadMessageW(GetCurrentThreadId(), fileDialogDoneMessage, request->id, 0);
  return request->id;
}

namespace {

// A request of the kind for the listener, once the pending one is closed: closing may fire the
// listener's last answer, so it is held across.
ref_ptr<FileDialogRequest> newDialogRequest(FileDialogs& dialogs, int kind, EventListener* listener) {
  ref_ptr<EventListener> keep = listener;
  // Must come before the new request is registered, or the loop would close that one too.
  dialogs.closePending();
  ref_ptr<FileDialogRequest> request = new FileDialogRequest;
  request->kind = kind;
  request->listener = listener;
  return request;
}

}  // namespace

uint32_t FileDialogs::saveFile(string const& description, string const& extension, string const& defaultPath,
                               EventListener* listener) {
  ref_ptr<FileDialogRequest> request = newDialogRequest(*this, file_dialog_kind::save, listener);
  request->extension = extension;
  string folder, name;
  splitProposedPath(defaultPath, folder, name);
  // With extension "csv", a bare "data" is proposed as "data.csv" in the start folder.
  request->folder = folder.empty() ? startFolder_ : folder;
  request->fileName = withExtension(name, extension);
  if (!description.empty())
    makeFilterEntry(request->filter, description, extension);
  makeFilterEntry(request->filter, "All Files", "*");
  // Each entry already ends with a NUL; this extra one makes the empty text that ends the list.
  request->filter.push_back(0);
  request->title = "Save " + description;
  return start(request);
}

uint32_t FileDialogs::openFile(string const& description, string const& extension, EventListener* listener) {
  ref_ptr<FileDialogRequest> request = newDialogRequest(*this, file_dialog_kind::open, listener);
  request->extension = extension;
  request->folder = startFolder_;
  request->mustExist = true;
  makeFilterEntry(request->filter, description, extension);
  makeFilterEntry(request->filter, "All Files", "*");
  request->filter.push_back(0);
  request->title = "Open " + description;
  return start(request);
}

uint32_t FileDialogs::openFiles(string const& title, string const& filter, bool multiple,
                                EventListener* listener) {
  ref_ptr<FileDialogRequest> request = newDialogRequest(*this, file_dialog_kind::open, listener);
  request->folder = startFolder_;
  request->mustExist = true;
  request->multiple = multiple;
  // Taken as it is: the caller supplies the final extra NUL, which the other starters append
  // themselves.
  request->filter = filter;
  request->title = title;
  return start(request);
}

uint32_t FileDialogs::chooseColor(Color initial, vector<Color> const& customColors, EventListener* listener) {
  ref_ptr<FileDialogRequest> request = newDialogRequest(*this, file_dialog_kind::colour, listener);
  request->color = initial;
  // Brings the list to its fixed length: 3 given colours are followed by 13 default ones, and of
  // 20 the last 4 are dropped.
  for (unsigned i = 0; i < customColorCount; ++i)
    request->customColors.push_back(i < customColors.size() ? customColors[i] : Color());
  request->title = "Color";
  return start(request);
}

void FileDialogs::cancel(uint32_t id) {
  auto found = requests_.find(id);
  if (found == requests_.end())
    return;
  // Erasing drops the map's reference, and closeWindow still needs the request.
  ref_ptr<FileDialogRequest> request = found->value;
  requests_.erase(found);
  closeWindow(request);
}

void FileDialogs::cancelFor(EventListener* listener) {
  // The ids are collected first because cancel erases from requests_, which must not happen while
  // the loop walks it.
  vector<uint32_t> ids;
  for (auto& entry : requests_) {
    if (entry.value->listener.get() == listener)
      ids.push_back(entry.key);
  }
  for (uint32_t id : ids)
    cancel(id);
}

void FileDialogs::bringToFront(uint32_t id) {
  FileDialogRequest* request = findRequest(id);
  // The window is null between a failed opening and the arrival of its done message.
  if (request && request->window)
    request->window->postMessage(fileDialogShowMessage, 1, 1);
}

void FileDialogs::showAll(bool bringToFront, bool hide) {
  for (auto& entry : requests_) {
    if (entry.value->window)
      entry.value->window->postMessage(fileDialogShowMessage, bringToFront ? 1 : 0, hide ? 0 : 1);
  }
}

void FileDialogs::onDialogDone(IEvent* event) {
  auto* message = static_cast<IMsgEvent*>(event);
  auto found = requests_.find(uint32_t(message->wParam));
  if (found == requests_.end())
    return;
  ref_ptr<FileDialogRequest> request = found->value;
  bool ok = message->lParam != 0;
  FileDialogResult result;
  result.ok_ = ok;
  if (request->kind == file_dialog_kind::save) {
    // The ending is compared without case, so "DATA.CSV" is kept as typed rather than becoming
    // "DATA.CSV.csv".
    result.path_ = withExtension(request->fileName, request->extension);
    // A cancelled dialog leaves the start folder where it was: the proposed name's folder is
    // not one the user chose.
    if (ok)
      startFolder_ = parentDirectory(result.path_);
  } else if (request->kind == file_dialog_kind::open && ok) {
    // Several files come as names within the folder: "C:/in/" and "a.csv" give "C:/in/a.csv", and
    // the first one also serves as the single path. A single choice already has its full path in
    // fileName.
    if (request->multiple) {
      for (string const& name : request->chosenNames)
        result.paths_.push_back(request->folder + name);
      if (!result.paths_.empty())
        result.path_ = result.paths_[0];
      startFolder_ = request->folder;
    } else {
      result.path_ = request->fileName;
      startFolder_ = parentDirectory(result.path_);
      if (!result.path_.empty())
        result.paths_.push_back(result.path_);
    }
  } else if (request->kind == file_dialog_kind::colour) {
    // Copied whether or not the dialog was confirmed, so a listener has to check isOk before using
    // the colour.
    result.color_ = request->color;
    result.customColors_ = request->customColors;
  }
  // The request is gone from the map before the listener runs. A listener that starts another
  // dialog from its callback would otherwise have closePending send it a second, failed result for
  // this one.
  requests_.erase(request->id);
  closeWindow(request);
  deliver(request, &result);
}

int32_t FileDialogs::saveFile(string const& extension, string const& description, string const& suggestedName,
                              HWND, Listener const& listener) {
  // Keeps the adapter alive until the request holds its own reference. Description and extension
  // change places in the call below, as the two overloads order them differently.
  ref_ptr<EventListener> told = new PathListener(listener);
  return int32_t(saveFile(description, extension, suggestedName, told.get()));
}

FileDialogs* getToolkitFileDialogs() {
  // Lives to the end of the program; the drawing base asks through it from then on.
  static FileDialogs* dialogs = [] {
    auto* made = new FileDialogs;
    setFileDialogs(made);
    return made;
  }();
  return dialogs;
}
