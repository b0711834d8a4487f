// The shared status marks, bound to the program's images on first use.
#include "client/views/StatusMarks.h"

#include "base/RefPtr.h"
#include "gui/control/Control.h"
#include "gui/draw/FlagMarks.h"
#include "gui/table/ColumnValues.h"

namespace {

// Hands out shared flag marks for table cells. Each set is built on first use by a static
// initialiser and kept from then on, so equal states yield the same pointer; service status
// numbers are first translated to a StatusMark.
struct StatusImage {
  char const* name;
  uint32_t image;
};

// A mark's numeric value is its position here, so the order must match StatusMark.
constexpr StatusImage statusImages[] = {
    {"up", 2010},   {"unstable", 2013},     {"partially down", 2013},
    {"down", 2009}, {"acknowledged", 2011}, {"unknown", 2012},
};
constexpr int statusMarkWidth = 12;

}  // namespace

FlagLetter* statusFlag(StatusMark mark) {
  // Made once for the program: the table cells compare marks by identity.
  static FlagLetter** letters = [] {
    constexpr uint32_t count = sizeof(statusImages) / sizeof(statusImages[0]);
    auto** made = new FlagLetter*[count];
    for (uint32_t i = 0; i < count; ++i) {
      made[i] = createFlagLetter(0, statusImages[i].name, 0);
      // This reference is never given back, which keeps the bare pointers valid.
      made[i]->addRef();
      ref_ptr<FlagIcon> icon =
          createFlagIcon(programImage(statusImages[i].image), statusMarkWidth, statusImages[i].name);
      bindFlagMark(made[i], icon);
    }
    return made;
  }();
  uint32_t index = uint32_t(mark);
  // Values beyond Unknown fall back to Unknown instead of reading past the array.
  return letters[index <= uint32_t(StatusMark::Unknown) ? index : uint32_t(StatusMark::Unknown)];
}

// Service numbers differ from StatusMark values; 0 or 5, for example, gives Unknown.
FlagLetter* serviceStatusFlag(uint32_t status) {
  switch (status) {
    case 1:
      return statusFlag(StatusMark::Up);
    case 2:
      return statusFlag(StatusMark::Down);
    case 3:
      return statusFlag(StatusMark::Acknowledged);
    case 4:
      return statusFlag(StatusMark::Unstable);
    default:
      return statusFlag(StatusMark::Unknown);
  }
}

FlagLetter* getBuiltinFlag() {
  static FlagLetter* builtin = [] {
    FlagLetter* made = createFlagLetter('*', "builtin", 0);
    made->addRef();
    return made;
  }();
  return builtin;
}
