// The map window page's dialog options, run once the map has loaded (MapWindowDialogsPage.cpp).
#pragma once

class NetMapWindow;

namespace sampler {

// --select ELEM,... selects those elements; --layout all|selection lays the map out (the whole
// map from random starts, or the selected items only) and runs until the server has answered the
// batch, printing "layout passes <n>", "layout progress <p>" per tick and "layout sent <k>";
// with --export DIR it writes DIR/before.png and DIR/after.png. --discover opens the discovery
// dialog, presses "Discover" and prints "discover sent".
void runMapWindowDialogs(NetMapWindow* window);

}  // namespace sampler
