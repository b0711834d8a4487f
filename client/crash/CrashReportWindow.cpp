// The crash report window.
#include "client/crash/CrashReportWindow.h"

#include "base/Debug.h"
#include "base/MemberListener.h"
#include "base/Utf.h"
#include "client/crash/MailLink.h"
#include "client/update/UpdateVersion.h"
#include "common/confirm/ToolkitDialogs.h"
#include "common/object/TextConvertors.h"
#include "gui/control/Label.h"
#include "gui/control/Toolbar.h"
#include "gui/draw/GdiObjects.h"
#include "gui/layout/FormPane.h"
#include "gui/view/CheckView.h"
#include "gui/view/EditViews.h"
#include "gui/view/ViewGroup.h"
#include "gui/window/TopWindowFrame.h"
#include "platform/WinShell.h"
#include "platform/WinUser.h"

namespace {

constexpr char noteText[] =
    "One of The Zorv components has failed, please send following information to Velkaris, to help making it "
    "better";

// The label is made first because the widget is created with it. Adding the view to the group is
// what brings it under the later load(), validate() and store() calls.
void addViewRow(FormPane* form, ViewGroup* group, IView* view) {
  ref_ptr<IBase> label = view->createLabel(form);
  IBase* widget = view->createWidget(form, label);
  form->insertRowAfter(label, widget, nullptr, nullptr);
  group->addView(view);
}

}  // namespace

string CrashReport::outgoingText() const {
  return includeStack ? name() : crashTextWithoutStack(name());
}

// When no frame can be made, the constructor returns early and leaves the toolbar, form and group
// null, which is why the other methods test for them.
CrashReportWindow::CrashReportWindow(string const& crashText, string const& supportAddress)
    : subscriptions_(new SubscriptionList),
      report_(new CrashReport(crashText)),
      supportAddress_(supportAddress) {
  frame_ = createTopWindow(nullptr, string("The Zorv ") + programVersion + " Crash Report", nullptr, 0, 0,
                           true, Point{});
  if (!frame_)
    return;
  Window* window = frame_->getWindow();
  // Covers a window destroyed without close() being called: onDestroyed() then ends the run.
  subscriptions_->add(window->destroyEvent(), makeListener(this, &CrashReportWindow::onDestroyed));

  toolbar_ = createToolbar(window, true);
  if (toolbar_) {
    toolbar_->setMargins(5, 4, 3, 3);
    toolbar_->addItem(sendItem, "Send", nullptr, nullptr, "Mail the report");
    toolbar_->addItem(closeItem, "Close", nullptr, nullptr, "");
    toolbar_->addItem(copyItem, "Copy", nullptr, nullptr, "Copy the text to the clipboard");
    toolbar_->setDefaultItem(sendItem);
    // One handler serves all three items; onItem() tells them apart by the id in the event.
    for (int id : {int(sendItem), int(closeItem), int(copyItem)})
      subscriptions_->add(toolbar_->itemEvent(id), makeListener(this, &CrashReportWindow::onItem));
    frame_->setRight(static_cast<IWindowHandler*>(toolbar_.get()));
  }

  form_ = createFormPane(window);
  group_ = createViewGroup(report_);
  if (form_ && group_) {
    form_->insertWideRowAfter(createLabel(form_, noteText, true), nullptr);
    ref_ptr<Font> fixed = createFont(11, false, true, 0);
    // This view and the two below are given the addresses of fields inside report_, so what
    // group_->store() writes is what outgoingText() and mailLink() read afterwards.
    addViewRow(form_, group_,
               createEditView("Text", reinterpret_cast<void*>(BaseObject::nameMember(report_)),
                              newTextConvertor(0, 0xFFFFFFFF), 40, 20, false, fixed));
    addViewRow(form_, group_,
               createEditView("Comment", &report_->comment, newTextConvertor(0, 0xFFFFFFFF), 40, 5, false,
                              getDefaultFont()));
    addViewRow(form_, group_,
               createCheckView("Include the stack memory in the mail", &report_->includeStack));
    // Comes after the last addViewRow(), so that every view shows its starting value: the crash
    // text, the hint and an unticked box.
    group_->load();
    frame_->setCenter(form_);
  }
  // Over every other window, where it is shown by the program's loop (without moving it).
  SetWindowPos(window->getHandle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

CrashReportWindow::~CrashReportWindow() {
  // Dropped by hand because the toolbar, group and form are declared after the list and would
  // otherwise be released before it.
  subscriptions_ = nullptr;
}

void* CrashReportWindow::getInterface(uint32_t id) {
  return frame_ ? frame_->getWindow()->getInterface(id) : nullptr;
}

IWindow* CrashReportWindow::window() const {
  return frame_ ? frame_->getWindow() : nullptr;
}

// Without a form there is nothing to validate, so the report's initial values stand and true is
// returned.
bool CrashReportWindow::store() {
  if (!group_)
    return true;
  string title, text;
  // Validation comes before group_->store(), so a refused text leaves the report as it was.
  if (!group_->validate(title, text, true))
    return false;
  group_->store();
  return true;
}

string CrashReportWindow::mailLink() const {
  // Only the exact hint counts as no comment; the hint with even one word added is mailed whole.
  string comment = report_->comment == CrashReport::hint ? string() : report_->comment;
  return crashMailLink(supportAddress_, programVersion, comment, report_->outgoingText());
}

void CrashReportWindow::send() {
  if (!store())
    return;
  WString link(mailLink());
  HINSTANCE result = ShellExecuteW(nullptr, u"open", link.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecuteW signals success by a value above 32, not by a real handle: 31, no program
  // associated with the link, is logged.
  if (reinterpret_cast<uintptr_t>(result) <= 32)
    debugLog("crash report: the mail program did not start: " + getLastErrorText());
  // Reached whether or not the mail program started; only a refused form keeps the window open.
  close();
}

void CrashReportWindow::copy() {
  if (!store())
    return;
  getClipboard()->setText(report_->outgoingText());
}

void CrashReportWindow::close() {
  // Destroying the window may release other references to this object, and ended_ is still read
  // afterwards.
  ref_ptr<CrashReportWindow> hold(this);
  if (frame_ && frame_->getWindow())
    frame_->getWindow()->destroy();
  // If destroy() has already led to onDestroyed(), ended_ is set and no second quit message is
  // posted; without a frame, the quit is posted here.
  if (!ended_) {
    ended_ = true;
    PostQuitMessage(0);
  }
}

void CrashReportWindow::onItem(IEvent* event) {
  auto* item = static_cast<ToolbarEvent*>(event);
  // A null event becomes 0, which is no item's id, and falls to the default.
  switch (item ? item->getItemId() : 0) {
    case sendItem:
      send();
      break;
    case copyItem:
      copy();
      break;
    case closeItem:
      close();
      break;
    default:
      break;
  }
}

void CrashReportWindow::onDestroyed(IEvent*) {
  if (!ended_) {
    ended_ = true;
    PostQuitMessage(0);
  }
}
