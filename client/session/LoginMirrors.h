// The lists a connected window needs, loaded at every login of the graphical client before its
// first panel shows. The GUI session and the sampler's pages log in through this one list, so
// that both mirror the same lists.
#pragma once

#include "common/mirror/MirrorRefresher.h"

class Session;

// Adds the mirrors of the sixteen lists to the refresher, in their loading order: "Snmp
// Profile", "Device", "Device Type", "Service", "Probe", "Network", "Network Map", "Link",
// "Note", "Tool", "Version", "Mib Node", "Panel", "Discover Info", "Mac Mapping" and "File"
// (the client's classes where it has one). A type whose list the server does not keep is left
// out. The caller starts the refresher.
void queueLoginMirrors(Session* session, MirrorRefresher* refresher);
