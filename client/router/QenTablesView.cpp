// The router-system tables' tabbed view.
#include "client/router/QenTablesView.h"

#include "client/router/QenLists.h"

// Builds one list per router table for a single device and adds each as a tab, all created under
// the same tab host.
QenTablesView::QenTablesView(Session* session, IBase* parent, ObjectList*, uint32_t deviceId)
    : TabbedObjectView(parent), deviceId_(deviceId) {
  IBase* host = tabHost();
  IPanel* lists[] = {
      new QenInterfaceList(host, session, deviceId),   new QenIpList(host, session, deviceId),
      new QenRouteList(host, session, deviceId),       new QenArpList(host, session, deviceId),
      new QenPackageList(host, session, deviceId),     new QenFileList(host, session, deviceId),
      new QenNeighborList(host, session, deviceId),    new QenRegistrationList(host, session, deviceId),
      new QenSimpleQueueList(host, session, deviceId), new QenDhcpLeaseList(host, session, deviceId),
  };
  uint32_t i = 0;
  // Titles pair with lists by position alone, so a list added or moved above needs the same change
  // in tabTitles.
  for (IPanel* list : lists)
    addTab(tabTitles[i++], list);
}
