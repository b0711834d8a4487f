// MirrorBudget: the text of the lists short of room.
#include "common/mirror/MirrorBudget.h"

#include <utility>

#include "base/RefPtr.h"
#include "base/Text.h"
#include "runtime/Vector.h"

namespace {

struct SharedBudget {
  // Only compared by address, never dereferenced or kept alive; an entry left behind would match a
  // later messenger at the same address.
  void const* messenger;
  ref_ptr<MirrorBudget> budget;
};

// A process has a connection or two: a short list, searched in a row.
vector<SharedBudget>& sharedBudgets() {
  static vector<SharedBudget>* budgets = new vector<SharedBudget>;
  return *budgets;
}

}  // namespace

void shareMirrorBudget(void const* messenger, MirrorBudget* budget) {
  vector<SharedBudget>& all = sharedBudgets();
  for (uint32_t i = 0; i < all.size(); ++i) {
    if (all[i].messenger != messenger)
      continue;
    if (budget) {
      all[i].budget = budget;
    } else {
      // Order does not matter, so the last entry fills the gap; the test keeps it from being moved
      // onto itself.
      if (i + 1 < all.size())
        all[i] = std::move(all[all.size() - 1]);
      all.pop_back();
    }
    return;
  }
  // Reached when the messenger has no entry yet; taking out an absent one changes nothing.
  if (messenger && budget)
    all.push_back(SharedBudget{messenger, ref_ptr<MirrorBudget>(budget)});
}

MirrorBudget* sharedMirrorBudget(void const* messenger) {
  if (!messenger)
    return nullptr;
  vector<SharedBudget> const& all = sharedBudgets();
  for (uint32_t i = 0; i < all.size(); ++i) {
    // A plain pointer: the entry's reference keeps the budget alive only until it is replaced or
    // taken out.
    if (all[i].messenger == messenger)
      return all[i].budget;
  }
  return nullptr;
}

string MirrorBudget::shortText() const {
  if (!shortLists_)
    return string();
  // Whole MiB, rounded down, from 1 MiB up: 1572864 bytes reads "1 MiB", 1048575 reads "1048575
  // bytes".
  string limit = limit_ >= (uint64_t(1) << 20) ? formatString("%llu MiB", (unsigned long long)(limit_ >> 20))
                                               : formatString("%llu bytes", (unsigned long long)limit_);
  return formatString("%u %s incomplete: the server's objects passed the client's limit of %s", shortLists_,
                      shortLists_ == 1 ? "list" : "lists", limit.c_str());
}
