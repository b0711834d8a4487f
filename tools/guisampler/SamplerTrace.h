// The sampler's trace (--trace): one line a happening, for people and outside checks to read:
//   <window> <WM_NAME> <wParam hex> <lParam hex>   a message reaching a widget's handler
//   <window> event <code> <sub>                     a window event fired on the window
//   <window> handler <operation>                    a handler call of the toolkit
// Only messages with a name in the table are printed.
#pragma once

#include <string>

#include "platform/Win32.h"

namespace sampler {

void setTracing(bool on);
bool tracing();
void traceMessage(const std::string& window, UINT msg, WPARAM wParam, LPARAM lParam);
void traceEvent(const std::string& window, unsigned code, unsigned sub);
void traceHandler(const std::string& window, const char* operation);

}  // namespace sampler
