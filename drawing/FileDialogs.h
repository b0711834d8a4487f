// The file dialogs as the drawing code sees them: a request for a file name to save, raising an
// open request and dropping one. The toolkit installs its dialogs at start-up; until then an
// export only writes a log line. GUI thread only.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "platform/WinTypes.h"
#include "runtime/String.h"

class IFileDialogs {
 public:
  // The chosen path, or the empty text when the dialog ended without a file.
  using Listener = function<void(string const& path)>;

  virtual ~IFileDialogs() = default;
  // Opens a save dialog for files of the extension (without the dot) and description, offering
  // the suggested name; the listener is called once, later, from the event loop. The request id.
  virtual int32_t saveFile(string const& extension, string const& description, string const& suggestedName,
                           HWND parent, Listener const& listener) = 0;
  virtual void bringToFront(int32_t request) = 0;
  // Closes the request; its listener is never called afterwards.
  virtual void cancel(int32_t request) = 0;
};

// Installs the dialogs (not owned; null removes them) and returns the ones installed before.
IFileDialogs* setFileDialogs(IFileDialogs* dialogs);
IFileDialogs* getFileDialogs();
