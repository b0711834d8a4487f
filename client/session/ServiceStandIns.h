// Stand-ins for what the object views library (the views, dialogs, wizards and tools of the
// client) provides to the session: the list view of "Device" (a plain list
// panel with name and address columns, registered as the object views register theirs). Each
// keeps only what its owner needs; the object views' own classes and registrations replace
// them, and this file goes.
#pragma once

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "common/mirror/AMirror.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "runtime/Map.h"
#include "runtime/String.h"
