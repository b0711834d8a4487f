// The object views page's navigation of an open view: --tab NAME[/NAME] shows a tab (and a tab of
// that tab), --select NAME,... ctrl+clicks rows by name in that order, --press ITEM[/ENTRY] presses
// a toolbar item (a drop-down: then its entry of that text) and prints "pressed <item> <entry>";
// and the pages of a settings window as "page <index> <title> <0|1>".
#pragma once

#include <functional>
#include <string>

class IPanel;
class ObjectWindow;
class Session;
class TabbedObjectView;

namespace objectviews_nav {

// The panel shown once --tab (when given) chose the tab and the inner tab.
IPanel* followTab(TabbedObjectView* view);
// --select, then --press, on the shown panel; `say` prints a line.
void selectAndPress(IPanel* shown, std::function<void(std::string const&)> const& say);
// One line per page of the window: index, title and whether it is available.
void printPages(ObjectWindow* window, std::function<void(std::string const&)> const& say);
// Makes the session's device list hold the client's own devices (their password write-only);
// call before anything else asks for the device mirror.
void useClientDevices(Session* session);

}  // namespace objectviews_nav
