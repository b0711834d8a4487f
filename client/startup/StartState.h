// What the start-up leaves for the main window: the server named by "--connect", which the main
// window uses in place of its saved server the next time it connects.
#pragma once

#include "client/startup/CommandLine.h"

void setPreferredServer(ConnectRequest const& request);
// Null when "--connect" named none.
ConnectRequest const* preferredServer();
void clearPreferredServer();
