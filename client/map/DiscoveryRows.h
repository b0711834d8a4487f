// What the discovery dialog and a scan entry's settings window share: the name-preference and
// mode choices, the black-list names and the rows for services, device types and the options.
#pragma once

#include "base/RefPtr.h"
#include "client/map/MapFormRows.h"
#include "common/mirror/AMirror.h"
#include "common/object/ArrayEnum.h"
#include "common/object/gen/TypeClasses.h"

class Session;

extern MapEntry const discoveryNamePreferences[];
extern MapEntry const discoveryModes[];

// The mirror as a choice list, or an empty one without a mirror.
IEnum* mirrorOrEmptyEnum(AMirror* mirror);

// The server's black-list names, started on the session's messenger; null without a session.
ref_ptr<AMirror> startBlackListNames(Session* session);

// "Services", "Device Types" and "Advanced" with their rows, as sections of the current page.
void addDiscoveryOptionRows(MapFormRows& rows, DiscoverInfo* d, Session* session);
