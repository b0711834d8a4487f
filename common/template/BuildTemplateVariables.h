// The eleven variable lists of a session, built after login from its mirrors and configuration.
#pragma once

#include "base/RefPtr.h"
#include "common/convert/ServerSettings.h"
#include "common/object/IEnum.h"
#include "common/template/TemplateVariables.h"

// The lists the variables read; any may be null (an empty list stands in).
struct TemplateSources {
  IEnum* devices = nullptr;
  IEnum* deviceTypes = nullptr;
  IEnum* services = nullptr;
  IEnum* probes = nullptr;
  IEnum* maps = nullptr;  // the network maps themselves, not their elements
  IEnum* notes = nullptr;
  IEnum* networks = nullptr;
};

// settings (the server configuration) may be null. The login password is not taken: it is no
// variable, and neither is any device password.
ref_ptr<TemplateVariableSet> buildTemplateVariables(TemplateSources const& sources, IServerSettings* settings,
                                                    string const& userName);
