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

// The names of the type numbers that "Probe.Type" and both "Interface.Type" variables show. The
// tables are the client's, kept with the views that show the same numbers; it hands them over
// once at start, before any session builds its variables. Each is a function that gives the
// enumeration when a set is built: the cached enumerations of static tables belong to the
// context that made them, and one kept from an earlier context was freed with it. A table left
// null, and a number a table does not name, show the number.
struct TemplateTypeNames {
  IEnum* (*probeTypes)() = nullptr;
  IEnum* (*snmpInterfaceTypes)() = nullptr;
  IEnum* (*routerInterfaceTypes)() = nullptr;
};
void setTemplateTypeNames(TemplateTypeNames const& names);

// settings (the server configuration) may be null. The login password is not taken: it is no
// variable, and neither is any device password.
ref_ptr<TemplateVariableSet> buildTemplateVariables(TemplateSources const& sources, IServerSettings* settings,
                                                    string const& userName);
