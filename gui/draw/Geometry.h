// The toolkit's value types: Color, Point and Rect live header-only in base/, so that the object
// model and the toolkit share them; drawing code includes them from here.
#pragma once

#include "base/Color.h"
#include "base/Point.h"
#include "base/Rect.h"
