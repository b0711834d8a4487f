// The object views page's editing options (--edit with several ids, --list, --csv, --type and the
// closing "done"), kept apart from the page's own code.
#pragma once

#include <cstdint>
#include <string>

#include "base/IBase.h"
#include "client/panel/IPanel.h"
#include "common/mirror/AMirror.h"
#include "runtime/Vector.h"

class Session;

namespace objectviewsedit {

// The mirror of the configuration types (profiles, rules, tools, probes) holding the id, once
// fresh; null when none does.
AMirror* mirrorHolding(Session* session, uint32_t id);
// "ID[,ID...]" as ids.
vector<uint32_t> parseIds(std::string const& text);
// Prints the settings window and runs --list, --csv and --type on the page's view and last
// settings window (either may be null), then prints "done".
void run(IPanel* view, IBase* lastWindow);

}  // namespace objectviewsedit
