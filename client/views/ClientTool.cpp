// The tool rows' marks and pictures.
#include "client/views/ClientTool.h"

#include "client/views/StatusMarks.h"
#include "common/session/Session.h"
#include "gui/control/Control.h"

void ClientTool::getFlagMarks(vector<FlagLetter*>& marks) const {
  if (builtin)
    marks.push_back(getBuiltinFlag());
  Tool::getFlagMarks(marks);
}

uintptr_t ClientTool::getSecondIcon() const {
  uint32_t image = toolKindImage(type);
  // programImage loads each picture once and keeps it for the program's life.
  Icon* icon = image ? programImage(image) : nullptr;
  return icon ? uintptr_t(icon->getHandle()) : 0;
}

uint32_t toolKindImage(uint32_t kind) {
  static constexpr uint32_t images[] = {2071, 2072, 0, 2074, 2075, 2111, 2112, 2113, 2114, 2106, 2076};
  return kind < sizeof images / sizeof images[0] ? images[kind] : 0;
}

AMirror* sessionTools(Session* session) {
  if (!session)
    return nullptr;
  AMirror* tools = session->getMirror<ClientTool>();
  return tools ? tools : session->getMirror<Tool>();
}
