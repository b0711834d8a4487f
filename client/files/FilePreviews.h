// The two previews of stored files.
#pragma once

#include "client/files/FontPreview.h"
#include "client/files/ImagePreview.h"
