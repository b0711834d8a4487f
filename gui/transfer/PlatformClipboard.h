// The toolkit's clipboard: common's Clipboard over the platform clipboard, with the shared
// message window as the opener and owner. It joins the viewer chain when made and leaves it when
// it goes; each WM_DRAWCLIPBOARD fires its change event and lets the file list it put there last
// go with its temporary directory. installClipboard() makes getClipboard() answer it.
#pragma once

#include <cstdint>

#include "base/Dependee.h"
#include "base/MemberListener.h"
#include "base/MessageWindow.h"
#include "base/MsgEvent.h"
#include "base/RefPtr.h"
#include "common/confirm/ToolkitDialogs.h"
#include "common/files/TempFiles.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class PlatformClipboard final : public Clipboard {
 public:
  // Joins the viewer chain through the shared message window (which must exist).
  PlatformClipboard();

  IDependee* changeEvent() override { return changed_.get(); }
  [[nodiscard]] bool setData(uint32_t format, void const* bytes, uint32_t length) override;
  void setText(string const& text) override;
  void setFiles(vector<string> const& paths, bool callerOwnsFiles) override;
  void* getData(uint32_t format) override;
  string getText() const override;
  void clear() override;

  // The next window of the viewer chain (for tests of the chain).
  HWND nextViewer() const { return next_; }

 private:
  // Leaves the viewer chain: later viewers keep hearing of changes after we go.
  ~PlatformClipboard() override;
  void onChainChanged(IMsgEvent* event);
  void onDrawClipboard(IMsgEvent* event);

  ref_ptr<Dependee> changed_;
  ref_ptr<MessageWindow> window_;
  HWND next_ = nullptr;
  bool joined_ = false;
  // The directory holding the copies of the last file list we put on the clipboard.
  ref_ptr<TempDirectory> files_;
};

// The file list block (DROPFILES, the CF_HDROP content) of the paths, little-endian: the 20-byte
// header (names from offset 20, UTF-16), each path in UTF-16 with its 0 unit, and a final 0
// unit. False (out untouched) when a path is empty or is not valid UTF-8.
[[nodiscard]] bool buildDropFiles(vector<string> const& paths, string& out);

// Makes getClipboard() answer the toolkit's clipboard, made on first use. Needs the base context.
void installClipboard();
// Lets the clipboard singleton go (it leaves the viewer chain), with the type watcher that
// follows it; getClipboard() makes a new one when asked again. Called at the end of the run.
void releaseClipboard();
