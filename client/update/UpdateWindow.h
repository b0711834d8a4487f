// UpdateWindow: the small "Updating" window that fetches the client package of the server's
// version from the update server, checks it and hands over to the checked copy. It is opened by
// the main window when the server runs another version; closing it in any state ends the
// program, because a client of another version cannot be used with that server.
//
// What may be fetched is fenced in: the version text must be digits and dots (it goes into the
// request line), an older version than the running one is installed only when the user agrees,
// the reply must be a 200 with a length, the package streams to disk under a size limit, its
// detached signature is checked against the key of the settings before anything is unpacked,
// its MANIFEST must name the version asked for, and only the files of its MANIFEST are
// installed (see UpdatePackage.h and HandOver.h).
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "client/startup/ProgramSettings.h"
#include "client/update/HandOver.h"
#include "common/object/BaseObject.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class FormPane;
class HttpDownload;
class IEvent;
class IWindow;
class Toolbar;
class TopWindow;
class ViewGroup;

// What the window shows.
class UpdateStatus : public BaseObject {
 public:
  string status;
  uint32_t progress = 0;  // percent, 0 to 100
};

// What an update needs to know beyond the settings.
struct UpdateRequest {
  string version;              // the version the server reported at login
  vector<string> connectArgs;  // for the new copy, so that it logs in again ("--connect", ...)
  string password;             // reaches the new copy through ZORV_PASSWORD, never its arguments
  string programDir;           // the installation, ending in '/'; empty: the program's own
  ProgramStarter start;        // empty: ShellExecuteW
  // Where the package comes from and which key signs it; the program's settings by default.
  ProgramSettings settings = ProgramSettings();
  bool useProgramSettings = true;
};

// The request of a session logged in to address:port as user: the new copy is started with
// "--connect address:port user" (and "--secure") and the password in its environment.
UpdateRequest updateRequestFor(string const& version, string const& address, uint32_t port,
                               string const& user, string const& password, bool secure);

// Callers that also see the Win32 call UpdateWindow name the type as "class UpdateWindow".
class UpdateWindow : public RefCountedAs<IBase> {
 public:
  // The largest package taken.
  static constexpr uint64_t packageLimit = uint64_t(512) << 20;

  // Builds the window and starts at once. onEnd ends the program (the main window's end:
  // disconnect, save the views, quit); it runs once, whether the update installs, is cancelled
  // or the window is closed.
  UpdateWindow(UpdateRequest const& request, function<void()> const& onEnd);
  void* getInterface(uint32_t id) override;

  IWindow* window() const;
  UpdateStatus const* status() const { return status_; }
  Toolbar* toolbar() const { return toolbar_; }
  bool installing() const { return installing_; }
  string stagingDir() const { return programDir_ + "new/"; }

  // The toolbar's Cancel: the staging folder goes, then the window.
  void onCancel();

 protected:
  ~UpdateWindow() override;

 private:
  void start();
  void onAnswer(IEvent* event);
  void setStatus(string const& text, uint32_t progress);
  void fetch(string const& path, string const& file, uint64_t limit, function<void()> const& next);
  void install();
  void onItem(IEvent* event);
  void onDestroyed(IEvent* event);
  void end();

  UpdateRequest request_;
  ProgramSettings settings_;
  string programDir_;
  function<void()> onEnd_;
  ref_ptr<TopWindow> frame_;
  ref_ptr<SubscriptionList> subscriptions_;
  ref_ptr<FormPane> form_;
  ref_ptr<ViewGroup> group_;
  ref_ptr<Toolbar> toolbar_;
  ref_ptr<UpdateStatus> status_;
  ref_ptr<HttpDownload> download_;
  ref_ptr<EventListener> answer_;
  bool installing_ = false;
  bool ended_ = false;
};
