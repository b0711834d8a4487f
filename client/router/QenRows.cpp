// The router-system rows' marks and colours, and the wireless rate names.
#include "client/router/QenRows.h"

#include "runtime/Map.h"

// Builds the flag letters and text colours that router rows show, and turns raw wireless numbers
// into names and rows. Each getFlagMarks override lets its base class append first, then adds its
// own letters, so their order follows the order of the tests. The letters come from one cache
// keyed by letter and name: 'D' with "dynamic" is stored under "Ddynamic", and later requests get
// the same object back. The colour overrides fall back to the base colour when no state of their
// own applies.
FlagLetter* qenLetter(char letter, char const* name) {
  // Kept for the program: rows of every table hold them in their flag cells.
  static auto* made = new map<string, FlagLetter*>;
  string key = string(1, letter) + name;
  auto found = made->find(key);
  if (found != made->end())
    return found->value;
  FlagLetter* mark = createFlagLetter(letter, name, 0);
  // The map and the rows' vectors hold plain pointers, so this reference, never given back, keeps
  // the mark alive for them.
  mark->addRef();
  (*made)[key] = mark;
  return mark;
}

namespace {

FlagLetter* dynamicMark() {
  return qenLetter('D', "dynamic");
}

FlagLetter* invalidMark() {
  return qenLetter('I', "invalid");
}

}  // namespace

void QenInterfaceRow::getFlagMarks(vector<FlagLetter*>& marks) const {
  QendrovaInterface::getFlagMarks(marks);
  if (dynamic)
    marks.push_back(dynamicMark());
}

void QenIpRow::getFlagMarks(vector<FlagLetter*>& marks) const {
  QendrovaIp::getFlagMarks(marks);
  // Disabled hides the invalid letter: an address that is disabled, invalid and dynamic adds only
  // D here.
  if (invalid && !disabled)
    marks.push_back(invalidMark());
  if (dynamic)
    marks.push_back(dynamicMark());
}

Color QenIpRow::getTextColor() const {
  // Tested before invalid, so an address that is both shows grey, in step with its missing I.
  if (disabled)
    return Color::fromColorRef(qenGreyText);
  if (invalid)
    return Color::fromColorRef(qenInvalidText);
  return QendrovaIp::getTextColor();
}

void QenArpRow::getFlagMarks(vector<FlagLetter*>& marks) const {
  QendrovaArp::getFlagMarks(marks);
  if (dynamic)
    marks.push_back(dynamicMark());
  if (invalid)
    marks.push_back(invalidMark());
}

Color QenArpRow::getTextColor() const {
  return invalid ? Color::fromColorRef(qenInvalidText) : QendrovaArp::getTextColor();
}

void QenSimpleQueueRow::getFlagMarks(vector<FlagLetter*>& marks) const {
  QendrovaSimpleQueue::getFlagMarks(marks);
  if (dynamic)
    marks.push_back(dynamicMark());
  if (invalid)
    marks.push_back(invalidMark());
}

Color QenSimpleQueueRow::getTextColor() const {
  return invalid ? Color::fromColorRef(qenInvalidText) : QendrovaSimpleQueue::getTextColor();
}

void QenRouteRow::getFlagMarks(vector<FlagLetter*>& marks) const {
  QendrovaRoute::getFlagMarks(marks);
  if (dynamic)
    marks.push_back(dynamicMark());
  if (active)
    marks.push_back(qenLetter('A', "active"));
  // An active, dynamic route of type 2 adds D, A, C in that order; a type without a case adds no
  // kind letter.
  switch (type) {
    case 2:
      marks.push_back(qenLetter('C', "connected"));
      break;
    case 3:
      marks.push_back(qenLetter('S', "static"));
      break;
    case 4:
      marks.push_back(qenLetter('r', "rip"));
      break;
    case 6:
      marks.push_back(qenLetter('o', "ospf"));
      break;
    case 8:
      marks.push_back(qenLetter('b', "bgp"));
      break;
    default:
      break;
  }
}

void QenDhcpLeaseRow::getFlagMarks(vector<FlagLetter*>& marks) const {
  QendrovaDhcpLease::getFlagMarks(marks);
  if (dynamic)
    marks.push_back(dynamicMark());
}

char const* wirelessRateName(uint32_t rate) {
  // The code is the index, so the empty names must stay: 3 gives "11Mbps", 4 to 7 give nothing, 8
  // gives "6Mbps", and 16 is past the end.
  static char const* const names[] = {"1Mbps",  "2Mbps",  "5.5Mbps", "11Mbps", "",       "",
                                      "",       "",       "6Mbps",   "9Mbps",  "12Mbps", "18Mbps",
                                      "24Mbps", "36Mbps", "48Mbps",  "54Mbps"};
  return rate < sizeof(names) / sizeof(names[0]) ? names[rate] : "";
}

vector<ref_ptr<SignalStrengthRow>> signalStrengthRows(vector<uint32_t> const& numbers) {
  vector<ref_ptr<SignalStrengthRow>> rows;
  // Seven numbers give groups at 0 and 3, then 6 + 3 exceeds 7. Adding to the index, not
  // subtracting from the unsigned size, keeps an empty vector from wrapping round.
  for (uint32_t at = 0; at + 3 <= numbers.size(); at += 3) {
    ref_ptr<SignalStrengthRow> row = new SignalStrengthRow;
    row->setId(at / 3);
    row->strength = numbers[at];
    row->rate = numbers[at + 1];
    rows.push_back(row);
  }
  return rows;
}
