// The update window.
#include "client/update/UpdateWindow.h"

#include <cstdio>
#include <cstdlib>

#include "base/Debug.h"
#include "base/MemberListener.h"
#include "client/update/HttpDownload.h"
#include "client/update/UpdatePackage.h"
#include "client/update/UpdateVersion.h"
#include "common/confirm/AnswerEvent.h"
#include "common/confirm/ToolkitDialogs.h"
#include "common/files/FileTool.h"
#include "gui/control/Label.h"
#include "gui/control/Toolbar.h"
#include "gui/layout/FormPane.h"
#include "gui/view/InfoViews.h"
#include "gui/view/LevelField.h"
#include "gui/view/ViewGroup.h"
#include "gui/window/TopWindowFrame.h"
#include "platform/WinUser.h"

namespace {

// Drives one client update from a small window, each step started by the end of the one before.
// The constructor builds the window and checks the version, then reaches start directly or through
// onAnswer. start fetches the package and then its signature; install verifies them and launches
// the new copy. A failed download or check stops the chain and leaves its reason in the window.
// Cancel, closing and a finished install meet in end, where ended_ lets only the first caller
// through.
constexpr int cancelItem = 1;
// A detached RSA signature is far smaller.
constexpr uint64_t signatureDownloadLimit = 4096;

void addUpdateRow(FormPane* form, ViewGroup* group, IView* view) {
  ref_ptr<IBase> label = view->createLabel(form);
  IBase* widget = view->createWidget(form, label);
  form->insertRowAfter(label, widget, nullptr, nullptr);
  group->addView(view);
}

}  // namespace

UpdateRequest updateRequestFor(string const& version, string const& address, uint32_t port,
                               string const& user, string const& password, bool secure) {
  UpdateRequest r;
  r.version = version;
  char text[16];
  // A colon, at most ten digits and the terminator take 12 of the 16 bytes. Port 8080 with the
  // address "host" gives the argument "host:8080".
  std::snprintf(text, sizeof text, ":%u", unsigned(port));
  r.connectArgs.push_back("--connect");
  r.connectArgs.push_back(address + text);
  r.connectArgs.push_back(user);
  if (secure)
    r.connectArgs.push_back("--secure");
  r.password = password;
  return r;
}

UpdateWindow::UpdateWindow(UpdateRequest const& request, function<void()> const& onEnd)
    : request_(request),
      settings_(request.useProgramSettings ? programSettings() : request.settings),
      programDir_(request.programDir.empty() ? getProgDir() : request.programDir),
      onEnd_(onEnd),
      subscriptions_(new SubscriptionList),
      status_(new UpdateStatus) {
  // Filling in an empty starter here lets install call request_.start without testing it.
  if (!request_.start)
    request_.start = shellProgramStarter();
  status_->status = "resolving " + settings_.updateHost;
  frame_ = createTopWindow(getTopWindow(), "Updating", nullptr, 0, 0, false, Point{500, 40});
  if (!frame_)
    return;
  Window* window = frame_->getWindow();
  subscriptions_->add(window->destroyEvent(), makeListener(this, &UpdateWindow::onDestroyed));
  toolbar_ = createToolbar(window, true);
  if (toolbar_) {
    toolbar_->setMargins(5, 4, 3, 3);
    toolbar_->addItem(cancelItem, "Cancel", nullptr, nullptr, "");
    toolbar_->setDefaultItem(cancelItem);
    subscriptions_->add(toolbar_->itemEvent(cancelItem), makeListener(this, &UpdateWindow::onItem));
    frame_->setRight(static_cast<IWindowHandler*>(toolbar_.get()));
  }
  form_ = createFormPane(window);
  group_ = createViewGroup(status_);
  if (form_ && group_) {
    form_->insertWideRowAfter(createLabel(form_, "Please wait while updating", false), nullptr);
    // The rows point straight at the fields of status_, so setStatus changes the fields and then
    // reloads the group to show them.
    addUpdateRow(form_, group_, createTextInfoView("Status", &status_->status));
    addUpdateRow(form_, group_, createLevelField("Progress", &status_->progress, 100));
    group_->load();
    frame_->setCenter(form_);
  }
  window->show(true);

  string const& version = request_.version;
  if (!isValidVersionText(version)) {
    // The text goes into the request line: a server could put line ends or paths there.
    setStatus("the server reported the version \"" + version + "\", which is no version number", 0);
    return;
  }
  // Only an older version needs consent; an equal or newer one goes straight to start.
  if (compareVersions(version, programVersion) < 0) {
    setStatus("waiting for an answer", 0);
    // Kept in a member so that the listener outlives this constructor, which returns without
    // starting the download.
    answer_ = makeListener(this, &UpdateWindow::onAnswer);
    askYesNo(
        window, "Update",
        "The server runs the older version " + version + ". Install it in place of " + programVersion + "?",
        answer_);
    return;
  }
  start();
}

UpdateWindow::~UpdateWindow() {
  // The download goes first: its status and failure callbacks hold a plain pointer to this window.
  download_ = nullptr;
  subscriptions_ = nullptr;
}

void* UpdateWindow::getInterface(uint32_t id) {
  return frame_ ? frame_->getWindow()->getInterface(id) : nullptr;
}

IWindow* UpdateWindow::window() const {
  return frame_ ? frame_->getWindow() : nullptr;
}

void UpdateWindow::onAnswer(IEvent* event) {
  auto* answer = static_cast<AnswerEvent*>(event);
  // Any value but 1, or no event, counts as a refusal; the window then stays open with the reason
  // and nothing is fetched.
  if (answer && answer->getValue() == 1)
    start();
  else
    setStatus("not updated: the server's version is older than this program's", 0);
}

void UpdateWindow::setStatus(string const& text, uint32_t progress) {
  status_->status = text;
  status_->progress = progress;
  if (group_)
    group_->load();
}

void UpdateWindow::start() {
  string dir = stagingDir();
  // What an earlier, unfinished attempt left is not trusted.
  if (!deleteNode(dir) || !createDirectory(dir)) {
    setStatus("cannot prepare " + dir + ": " + getLastErrorText(), 0);
    return;
  }
  string path = updatePackagePath(request_.version);
  ref_ptr<UpdateWindow> self(this);
  // The signature is requested from the package's done callback and install is called from the
  // signature's, so install is reached only after both downloads have reported done. Both
  // callbacks capture a counted reference, which keeps the window alive as long as they exist.
  fetch(path, dir + "zorv.tgz", packageLimit, [self, path, dir] {
    self->fetch(path + ".sig", dir + "zorv.tgz.sig", signatureDownloadLimit, [self] { self->install(); });
  });
}

void UpdateWindow::fetch(string const& path, string const& file, uint64_t limit,
                         function<void()> const& next) {
  HttpDownload::Events events;
  UpdateWindow* self = this;
  // The limit tells the two downloads apart: 4096 means the signature, whose progress is hidden.
  // Another file fetched with that same limit would be silent too.
  bool signature = limit == signatureDownloadLimit;
  events.status = [self, signature](string const& text, unsigned percent) {
    // The signature's few bytes would show as a second download from 0 to 100.
    if (!signature)
      self->setStatus(text, percent);
  };
  events.done = [self, next] {
    // Cleared before next runs, because next may call fetch, which stores the following download
    // in this same member.
    self->download_ = nullptr;
    next();
  };
  events.failed = [self](string const& reason) {
    self->download_ = nullptr;
    // The bar stays where it stopped: a failure at 40 percent shows the reason beside 40.
    self->setStatus(reason, self->status_->progress);
  };
  download_ = new HttpDownload(settings_.updateHost, settings_.updatePort, path, file, limit, events);
  // The member is set before the start, so a callback that fires during start can already clear
  // it.
  download_->start();
}

void UpdateWindow::install() {
  debugLog("downloaded, lets install");
  string dir = stagingDir();
  string key = settings_.updateKey;
  // A key path without a leading slash is taken relative to the installation, not to the current
  // directory.
  if (!key.empty() && key[0] != '/')
    key = programDir_ + key;
  string error;
  if (!preparePackage(dir, dir + "zorv.tgz", dir + "zorv.tgz.sig", key, request_.version, error)) {
    debugLog("update: " + error);
    setStatus("the package could not be verified: " + error, 100);
    return;
  }
  // Must be set before the window is destroyed: onDestroyed would otherwise delete the staging
  // folder the new copy is started from.
  installing_ = true;
  setStatus("installing", 100);
  vector<string> args;
  args.push_back("--do-update");
  for (string const& a : request_.connectArgs)
    args.push_back(a);
  // The password goes to the new copy through its environment, which only this user can read;
  // arguments can be read by everybody.
  if (!request_.password.empty())
    setenv("ZORV_PASSWORD", request_.password.c_str(), 1);
  if (!request_.start(dir + programFileName, args, dir))
    debugLog("ShellExecute2: " + getLastErrorText());
  unsetenv("ZORV_PASSWORD");
  // destroy can lead to onDestroyed, which already calls end; the call below then does nothing.
  // The extra reference keeps the members valid until that call returns.
  ref_ptr<UpdateWindow> hold(this);
  if (frame_ && frame_->getWindow())
    frame_->getWindow()->destroy();
  end();
}

void UpdateWindow::onCancel() {
  ref_ptr<UpdateWindow> hold(this);
  // The download is let go before the folder it writes into is deleted.
  download_ = nullptr;
  if (!deleteNode(stagingDir()))
    debugLog("update: cannot delete " + stagingDir());
  if (frame_ && frame_->getWindow())
    frame_->getWindow()->destroy();
}

void UpdateWindow::onItem(IEvent* event) {
  auto* item = static_cast<ToolbarEvent*>(event);
  if (item && item->getItemId() == cancelItem)
    onCancel();
}

void UpdateWindow::onDestroyed(IEvent*) {
  debugLog("~update dialog");
  ref_ptr<UpdateWindow> hold(this);
  download_ = nullptr;
  // Closing the window without Cancel cleans up only here. After Cancel the folder has already
  // been deleted once.
  if (!installing_ && !deleteNode(stagingDir()))
    debugLog("update: cannot delete " + stagingDir());
  end();
}

void UpdateWindow::end() {
  // The install and the window's end both come here; the program ends once.
  if (ended_)
    return;
  // Set before onEnd_ runs, so that a callback which closes this window comes back to a call that
  // returns at once.
  ended_ = true;
  if (onEnd_)
    onEnd_();
  PostQuitMessage(0);
}
