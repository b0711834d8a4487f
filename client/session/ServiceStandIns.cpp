// The stand-in of the object views' MIB helper.
#include "client/session/ServiceStandIns.h"

MibHelper::MibHelper(Session* session) : session_(session) {
  mibNodes_ = session->getMirror<MibNode>();
}
