// The whole Win32-shaped interface of the platform layer.
#pragma once

#include "platform/WinBase.h"
#include "platform/WinClipboard.h"
#include "platform/WinControls.h"
#include "platform/WinFont.h"
#include "platform/WinGdi.h"
#include "platform/WinInput.h"
#include "platform/WinNotify.h"
#include "platform/WinOle.h"
#include "platform/WinResource.h"
#include "platform/WinSock.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"
