// Session::getTemplateVars: the template variable lists of a connection, from its mirrors.
#include "common/session/Session.h"
#include "common/template/BuildTemplateVariables.h"
#include "common/types/ClientService.h"
#include "common/types/Config.h"
#include "common/types/Device.h"

TemplateVariableSet* Session::getTemplateVars() {
  if (templateVars_)
    return templateVars_;
  if (!root_)
    return nullptr;
  TemplateSources sources;
  sources.devices = getMirror<Device>();
  sources.deviceTypes = getMirror<DeviceType>();
  sources.services = getMirror<ClientService>();
  sources.probes = getMirror<Probe>();
  sources.maps = getMirror<NetworkMap>();
  sources.notes = getMirror<Note>();
  sources.networks = getMirror<Network>();
  // The login password is deliberately not handed over: it is no template variable.
  templateVars_ = buildTemplateVariables(sources, getConfig(), info_->userName);
  return templateVars_;
}
