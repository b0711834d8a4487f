// The status marks that several object lists share in their "Flag" column: one image mark per
// service status (made once, kept for the run) and the letter that marks built-in objects. The
// marks are FlagLetters bound to their images, so any enumeration can hand them out as flags.
#pragma once

#include <cstdint>

#include "common/object/ToolkitFakes.h"

enum class StatusMark : uint32_t { Up, Unstable, PartiallyDown, Down, Acknowledged, Unknown };

// The shared mark of the status (image 2010 up, 2013 unstable and partially down, 2009 down, 2011
// acknowledged, 2012 unknown; width 12).
FlagLetter* statusFlag(StatusMark mark);
// A service's status as its mark: 0 unknown, 1 up, 2 down, 3 acknowledged, 4 unstable; any other
// value unknown.
FlagLetter* serviceStatusFlag(uint32_t status);
// The letter '*' (colour 0) of built-in objects.
FlagLetter* getBuiltinFlag();
