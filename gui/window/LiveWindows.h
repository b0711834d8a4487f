// The set of live Windows (internal): every Window from its constructor to its destructor.
// windowFromHandle answers a handle's user data only when it is in this set, which makes stale
// and foreign user data harmless.
#pragma once

#include "runtime/Set.h"

class Window;

set<Window*>& liveWindows();

// Called whenever a Window joins or leaves the set, or binds to or lets go of a native window:
// windowFromHandle forgets the answers it keeps.
void windowBindingsChanged();
