// The stand-ins of the object views' MIB helper and notification popup.
#include "client/session/ServiceStandIns.h"

MibHelper::MibHelper(Session* session) : session_(session) {
  mibNodes_ = session->getMirror<MibNode>();
}

NotificationPopup* createNotificationPopup(Session* session) {
  return new NotificationPopup(session);
}
