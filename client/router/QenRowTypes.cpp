// The file rows' icons and their tree; the names of the interface types.
#include "client/router/QenRowTypes.h"

#include "gui/control/Control.h"
#include "runtime/Set.h"

uint32_t QenFileRow::imageId() const {
  return type == 1 ? 2127 : type == 5 ? 2115 : 2008;
}

uintptr_t QenFileRow::getIcon() const {
  Icon* icon = programImage(imageId());
  return icon ? uintptr_t(icon->getHandle()) : 0;
}

uint32_t QenFileMirror::getParentId(BaseObject* entry) {
  auto* file = dynamic_cast<QenFileRow*>(entry);
  if (!file)
    return BaseObject::noId;
  uint32_t parent = file->container;
  // A chain of containers that does not end at the top would keep the table's ancestor walk
  // going for ever: such a file is shown at the top.
  set<uint32_t> seen;
  seen.insert(file->getId());
  for (uint32_t at = parent;;) {
    auto* up = dynamic_cast<QenFileRow*>(find(at));
    if (!up)
      break;
    if (!seen.insert(at).inserted)
      return BaseObject::noId;
    at = up->container;
  }
  return find(parent) ? parent : BaseObject::noId;
}

MapEntry const qenInterfaceTypes[] = {
    {1, "ethernet"},  {2, "arlan"},     {5, "pc"},         {6, "radiolan"},   {7, "sync"},
    {8, "lmc"},       {10, "pptp in"},  {11, "pptp out"},  {12, "bridge"},    {13, "wvlan"},
    {15, "isdn out"}, {16, "pppoe in"}, {17, "eoip"},      {18, "pppoe out"}, {19, "ppp in"},
    {20, "ppp out"},  {21, "ipip"},     {22, "isdn in"},   {23, "cyclades"},  {24, "teletronics"},
    {26, "prism"},    {29, "xpeed"},    {30, "vlan"},      {31, "moxac502"},  {33, "l2tp in"},
    {34, "l2tp out"}, {35, "wireless"}, {36, "wds"},       {37, "dscc4"},     {38, "dap"},
    {39, "sangoma"},  {40, "bonding"},  {41, "sbewanpmc"}, {0, nullptr}};
