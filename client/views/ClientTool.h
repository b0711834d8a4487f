// ClientTool: the client's class of "Tool" objects. A built-in tool carries the shared "builtin"
// mark before the base's marks, and each tool kind its own picture as the row's second image.
#pragma once

#include <cstdint>

#include "common/mirror/AMirror.h"
#include "common/object/gen/TypeClasses.h"

class Session;

class ClientTool : public Tool {
 public:
  void getFlagMarks(vector<FlagLetter*>& marks) const override;
  uintptr_t getSecondIcon() const override;
};

// The picture of a tool kind (0 when the kind has none): ping 2071, traceroute 2072, snmpwalk
// 2074, execute 2075, terminal 2111, remote 2112, torch 2113, bandwidth test 2114, scan 2106,
// spectral scan 2076.
uint32_t toolKindImage(uint32_t kind);

// The session's tool list. With the client classes registered (registerClientClasses) its rows
// are client tools whoever asked first; without them, the plain tools of a list first asked for
// with the plain class. Null without a session.
AMirror* sessionTools(Session* session);
