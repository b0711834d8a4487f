// The client classes of the router-system rows that the tables show with marks of their own
// (dynamic, invalid, active, the route's kind) and coloured text, the shared letter marks they
// hand out, and the names of the wireless rates.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "common/object/gen/TypeClasses.h"
#include "common/types/QendrovaInterface.h"
#include "common/types/QendrovaIp.h"

// The letter mark of the letter and name, made once for the program and shared by every row
// (colour 0): the table's flag cells compare marks by identity.
FlagLetter* qenLetter(char letter, char const* name);

// The grey of disabled addresses and the red of invalid rows (COLORREF values).
inline constexpr uint32_t qenGreyText = 8421504;
inline constexpr uint32_t qenInvalidText = 255;

class QenInterfaceRow final : public QendrovaInterface {
 public:
  void getFlagMarks(vector<FlagLetter*>& marks) const override;
};

class QenIpRow final : public QendrovaIp {
 public:
  void getFlagMarks(vector<FlagLetter*>& marks) const override;
  Color getTextColor() const override;
};

class QenArpRow final : public QendrovaArp {
 public:
  void getFlagMarks(vector<FlagLetter*>& marks) const override;
  Color getTextColor() const override;
};

class QenSimpleQueueRow final : public QendrovaSimpleQueue {
 public:
  void getFlagMarks(vector<FlagLetter*>& marks) const override;
  Color getTextColor() const override;
};

class QenRouteRow final : public QendrovaRoute {
 public:
  void getFlagMarks(vector<FlagLetter*>& marks) const override;
};

class QenDhcpLeaseRow final : public QendrovaDhcpLease {
 public:
  void getFlagMarks(vector<FlagLetter*>& marks) const override;
};

// "1Mbps" ... "54Mbps" for the rate codes of the signal-strength table; empty for another code.
char const* wirelessRateName(uint32_t rate);

// One row of a wireless registration's signal-strength table: a group of three numbers of
// `signalStrengths` (the strength, the rate code, a third not shown). The row's id is the group's
// position, so that two rates with the same strength both show.
class SignalStrengthRow final : public BaseObject {
 public:
  uint32_t strength = 0;
  uint32_t rate = 0;
};

// The rows of the numbers, one per whole group of three; an incomplete last group is dropped.
[[nodiscard]] vector<ref_ptr<SignalStrengthRow>> signalStrengthRows(vector<uint32_t> const& numbers);
