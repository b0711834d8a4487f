// The network map's status mark and icon.
#include "client/map/ClientNetworkMap.h"

#include "client/views/StatusMarks.h"
#include "gui/draw/FlagMarks.h"
#include "gui/draw/Icon.h"
#include "gui/table/ColumnValues.h"

// Turns a map's numeric status into a shared mark, puts that mark ahead of the base's marks, and
// takes the map's icon from the first mark in the list.
FlagLetter* mapStatusFlag(uint32_t status) {
  static constexpr StatusMark byStatus[] = {StatusMark::Unknown, StatusMark::Up, StatusMark::PartiallyDown,
                                            StatusMark::Down, StatusMark::Acknowledged};
  constexpr uint32_t count = sizeof(byStatus) / sizeof(byStatus[0]);
  return statusFlag(status < count ? byStatus[status] : StatusMark::Unknown);
}

void ClientNetworkMap::getFlagMarks(vector<FlagLetter*>& marks) const {
  // Must stay first: getIcon() reads only marks[0], so a mark pushed earlier would become the
  // icon.
  marks.push_back(mapStatusFlag(status));
  NetworkMap::getFlagMarks(marks);
}

uintptr_t ClientNetworkMap::getIcon() const {
  vector<FlagLetter*> marks;
  getFlagMarks(marks);
  IFlagMark* mark = marks.empty() ? nullptr : markOf(marks[0]);
  Icon* image = mark ? mark->getImage() : nullptr;
  return image ? uintptr_t(image->getHandle()) : 0;
}
