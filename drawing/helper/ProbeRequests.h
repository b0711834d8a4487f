// Test builds of the picture helper only (zorv-picture-probe): a "picture" that asks the helper to
// try, once confined, what a decoder taken over by a crafted picture would try, so that the tests
// see what the confinement lets through. The shipped helper has none of it.
#pragma once

#include <string>
#include <vector>

namespace picture_helper {

// The command of a probe ("zorv-probe ACTION ARGS..." at the start of the bytes, or inside a
// leading XML comment for SVG), empty for a real picture.
std::string probeIn(std::vector<unsigned char> const& bytes);

// Tries the command's action; true when it succeeded, false when it was refused. Actions:
// create PATH, overwrite PATH, remove PATH, read PATH, connect PORT (TCP on 127.0.0.1),
// unix PATH, exec PROGRAM ARGUMENT, fork, signal PID, environment NAME (true when set),
// elsewhere (true when the folder is not /), thread.
bool tryProbe(std::string const& command);

}  // namespace picture_helper
