// The element tooltip's request, reply and lifetime, and the device tooltip's text.
#include "client/tooltip/ElementTooltip.h"

#include "base/MemberListener.h"
#include "common/template/ExpandTemplate.h"
#include "common/types/Config.h"
#include "common/types/Device.h"
#include "gui/table/ObjectTooltips.h"
#include "message/Ids.h"
#include "message/ReplyStatus.h"
#include "runtime/Ostream.h"

ElementTooltip::ElementTooltip(Session* session, IWindow*, string const& text, uint32_t elementId)
    : session_(session), text_(text) {
  if (elementId != BaseObject::noId)
    requestExpand(elementId);
  subscriptions_ = createSubscriptionList();
  pane_ = createPopupPane(nullptr, true);
  if (!pane_)
    return;
  self_ = this;
  label_ = createLabel(pane_->getWindow(), text, false);
  if (label_) {
    label_->setBackgroundColor(Color(0xFFFFFF));
    pane_->setCenter(static_cast<IWindowHandler*>(label_.get()));
  }
  subscriptions_->add(pane_->getWindow()->destroyEvent(), makeListener(this, &ElementTooltip::onDestroyed));
}

void* ElementTooltip::getInterface(uint32_t id) {
  return pane_ ? pane_->getInterface(id) : nullptr;
}

void ElementTooltip::requestExpand(uint32_t elementId) {
  if (!session_)
    return;
  cout << "request expand " << elementId << endl;
  ob::message msg;
  msg.set<ob::U32Array>(ob::SYS_TO, vector<uint32_t>{103, 74});
  msg.set<ob::U32>(ob::SYS_CMD, expandCommand);
  msg.set<ob::U32>(ob::STD_ID, elementId);
  request_ = session_->request(msg, [this](ob::message const& reply) { onReply(reply); });
}

string ElementTooltip::text() const {
  return text_;
}

void ElementTooltip::onReply(ob::message const& reply) {
  ref_ptr<ElementTooltip> keep = this;
  request_ = nullptr;
  if (ob::isErrorReply(reply)) {
    text_ = ob::replyErrorText(reply);
  } else {
    text_ = reply.get<ob::String>(ob::STD_NAME, string());
    cout << "on request " << text_ << endl;
  }
  if (label_)
    label_->setText(text_);
  if (pane_ && pane_->getWindow())
    pane_->getWindow()->layout();
}

void ElementTooltip::onDestroyed(IEvent*) {
  request_ = nullptr;
  parts_.clear();
  subscriptions_ = nullptr;
  ref_ptr<ElementTooltip> last = self_;
  self_ = nullptr;
}

ref_ptr<ElementTooltip> createDeviceElementTooltip(IWindow* parent, uint32_t deviceId, Session* session) {
  AMirror* devices = session ? session->getMirror<Device>() : nullptr;
  auto* device = devices ? static_cast<Device*>(devices->find(deviceId)) : nullptr;
  Config* config = session ? session->getConfig() : nullptr;
  if (!device || !config || device->netMapElementIDs.empty())
    return nullptr;
  TemplateVariableSet* variables = session->getTemplateVars();
  if (!variables)
    return nullptr;
  string text = expandTemplate(variables->at(TemplateVariableSet::device), config->mapDeviceTooltip, device);
  if (text.empty())
    return nullptr;
  ref_ptr<ElementTooltip> tooltip = new ElementTooltip(session, parent, text, device->netMapElementIDs[0]);
  return tooltip->pane() ? tooltip : nullptr;
}

IWindow* createDeviceTooltip(IWindow* parent, uint32_t deviceId, Session* session) {
  ref_ptr<ElementTooltip> tooltip = createDeviceElementTooltip(parent, deviceId, session);
  return tooltip ? static_cast<IWindow*>(tooltip->getInterface(iid::window)) : nullptr;
}

namespace {

// The column's field is the device id; the window is counted for the caller.
IWindow* deviceColumnTooltip(IWindow* owner, void const* field, Session* session) {
  IWindow* window = createDeviceTooltip(owner, *static_cast<uint32_t const*>(field), session);
  if (window)
    window->addRef();
  return window;
}

}  // namespace

void registerDeviceTooltips() {
  registerObjectTooltip(ObjectTooltipKind::device, &deviceColumnTooltip);
}
