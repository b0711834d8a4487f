// FileDialogs: the program's open-file, save-file and colour dialogs. Each dialog is a toolkit
// window on the GUI thread, shown without a loop of its own: a starter answers a request id at
// once, and the answer comes back later as the thread message fileDialogDoneMessage (request
// id, confirmed) that the event loop hands to FileDialogs, which calls the request's listener
// with a FileDialogResult. Only one dialog is pending at a time: a new one closes the pending
// one, whose listener hears a failed result. The folder of the last chosen file is where the
// next dialog starts. GUI thread only.
#pragma once

#include <cstdint>

#include "base/Color.h"
#include "base/EventListener.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "drawing/FileDialogs.h"
#include "gui/window/IWindow.h"
#include "runtime/Map.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

// Posted to the GUI thread when a dialog ends: wParam the request id, lParam 1 when confirmed.
inline constexpr UINT fileDialogDoneMessage = 0x80C8;
// Posted to a dialog window: wParam 1 brings it to the front, lParam 1 shows and 0 hides it.
inline constexpr UINT fileDialogShowMessage = 0x80C9;

namespace file_dialog_kind {
inline constexpr int save = 0;
inline constexpr int open = 1;
inline constexpr int colour = 2;
}  // namespace file_dialog_kind

// What a dialog's listener receives; the listener must not keep the pointer.
class FileDialogResult final : public IEvent {
 public:
  bool isOk() const { return ok_; }
  // The chosen (or, for a save dialog that was not confirmed, proposed) path; UTF-8.
  string const& getPath() const { return path_; }
  // Every chosen path of an open dialog, in the dialog's order.
  vector<string> const& getPaths() const { return paths_; }
  Color getColor() const { return color_; }
  // The 16 custom colours as the colour dialog left them.
  vector<Color> const& getCustomColors() const { return customColors_; }

 private:
  friend class FileDialogs;
  bool ok_ = false;
  string path_;
  vector<string> paths_;
  Color color_;
  vector<Color> customColors_;
};

// One pending dialog: what its starter asked for and, once the window answers, its answer.
struct FileDialogRequest final : RefCounted {
  uint32_t id = 0;
  int kind = file_dialog_kind::save;
  ref_ptr<EventListener> listener;
  string title;
  // The default extension without the dot (save and open dialogs).
  string extension;
  // Pairs of description and pattern list ("*.csv;*.txt"), each text ended by a NUL, the whole
  // ended by one more NUL.
  string filter;
  uint32_t filterIndex = 1;
  // The proposed name (save), then the chosen path (single choice).
  string fileName;
  // The folder the dialog starts in, then the folder of the chosen files; ends with "/".
  string folder;
  // Several files (open): the chosen names within folder, in the dialog's order.
  vector<string> chosenNames;
  bool multiple = false;
  bool mustExist = false;
  Color color;
  vector<Color> customColors;
  // The dialog's window while it is open (the file or the colour dialog's).
  ref_ptr<IWindow> window;
};

class FileDialogs final : public IFileDialogs {
 public:
  FileDialogs();
  ~FileDialogs() override;
  FileDialogs(FileDialogs const&) = delete;
  FileDialogs& operator=(FileDialogs const&) = delete;

  // A save dialog proposing the default path (a bare name lands in the start folder) with the
  // extension appended unless it ends with it; the filter offers the description's files (when
  // it is not empty) and "All Files". The request id.
  uint32_t saveFile(string const& description, string const& extension, string const& defaultPath,
                    EventListener* listener);
  // An open dialog for one existing file of the description's kind.
  uint32_t openFile(string const& description, string const& extension, EventListener* listener);
  // An open dialog with the caller's title and filter (pairs as in FileDialogRequest::filter),
  // for several files when multiple.
  uint32_t openFiles(string const& title, string const& filter, bool multiple, EventListener* listener);
  // The colour dialog with the initial colour and 16 custom colours (missing ones are black,
  // extra ones ignored).
  uint32_t chooseColor(Color initial, vector<Color> const& customColors, EventListener* listener);
  // Closes the request's dialog; its listener hears nothing.
  void cancel(uint32_t id);
  // cancel for every request of the listener (owners call it when they close).
  void cancelFor(EventListener* listener);
  // Shows the request's dialog and brings it to the front.
  void bringToFront(uint32_t id);
  // Every pending dialog shown (hide false) or hidden, brought to the front when asked.
  void showAll(bool bringToFront, bool hide);

  // The id after the last: 1, 2, 3, ...; neither 0 nor all bits set is ever answered.
  uint32_t nextRequestId();
  // Closes every pending dialog, lowest id first, each listener hearing a failed result.
  void closePending();
  // The thread message of an ended dialog: the listener hears the result; an id without a
  // request (cancelled meanwhile) is ignored.
  void onDialogDone(IEvent* event);

  string const& startFolder() const { return startFolder_; }
  void setStartFolder(string const& folder);
  // The pending request of the id, or null (for tests and the sampler).
  FileDialogRequest* findRequest(uint32_t id) const;
  unsigned pendingCount() const { return requests_.size(); }
  // The id the next starter will answer is the one after this.
  void setLastRequestId(uint32_t id) { lastId_ = id; }

  // The drawing base's view: saveFile with a listener that hears the confirmed path, or the
  // empty text.
  int32_t saveFile(string const& extension, string const& description, string const& suggestedName,
                   HWND parent, Listener const& listener) override;
  void bringToFront(int32_t request) override { bringToFront(uint32_t(request)); }
  void cancel(int32_t request) override { cancel(uint32_t(request)); }

 private:
  // Registers the request and opens its window; the request id.
  uint32_t start(ref_ptr<FileDialogRequest> const& request);
  // Destroys the request's window without an answer.
  static void closeWindow(FileDialogRequest* request);
  static void deliver(FileDialogRequest* request, FileDialogResult* result);

  uint32_t lastId_ = 0;
  map<uint32_t, ref_ptr<FileDialogRequest>> requests_;
  string startFolder_;
  ref_ptr<IBase> registration_;
};

// The program's dialogs, made on first use and installed as the drawing base's dialogs, which
// getFileDialogs (drawing/FileDialogs.h) answers from then on.
FileDialogs* getToolkitFileDialogs();
// Appends a filter entry: the description, " (*.", the extension, ")", a NUL, "*.", the
// extension, a NUL. The complete filter ends with one more NUL.
void makeFilterEntry(string& filter, string const& description, string const& extension);
