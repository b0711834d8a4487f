// The client's classes of server types, entered in the session's class table at start-up.
#include "client/device/ClientDevice.h"
#include "client/files/ClientFile.h"
#include "client/map/ClientNetworkMap.h"
#include "client/views/ClientFunction.h"
#include "client/views/ClientTool.h"
#include "client/views/Registrations.h"
#include "common/mirror/ClientClasses.h"
#include "common/types/ClientDiscoverInfo.h"
#include "common/types/ClientService.h"

void registerClientClasses() {
  registerClientClass<ClientDevice>();
  registerClientClass<ClientService>();
  registerClientClass<ClientFile>();
  registerClientClass<ClientTool>();
  registerClientClass<ClientDiscoverInfo>();
  registerClientClass<ClientFunction>();
  registerClientClass<ClientNetworkMap>();
}
