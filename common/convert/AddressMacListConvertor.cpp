// The MAC list of an address, read from the MAC mapping enumeration at every text.
#include "common/convert/AddressMacListConvertor.h"

#include <algorithm>
#include <cstring>

#include "base/RefPtr.h"
#include "common/convert/ClientContext.h"
#include "common/convert/ManufacturerConvertors.h"
#include "common/convert/text/AddressText.h"
#include "common/session/Session.h"
#include "runtime/Vector.h"

namespace {

using Bytes = vector<uint8_t>;

// Takes pointers because the list being sorted holds pointers; it orders by content, never by
// address, so the text does not depend on where the mappings lie in memory.
bool macBefore(Bytes const* a, Bytes const* b) {
  unsigned n = std::min(a->size(), b->size());
  int c = n ? std::memcmp(a->data(), b->data(), n) : 0;
  return c < 0 || (c == 0 && a->size() < b->size());
}

bool sameBytes(Bytes const* a, Bytes const* b) {
  // The empty test keeps a possibly null data pointer away from memcmp.
  return a->size() == b->size() && (a->empty() || std::memcmp(a->data(), b->data(), a->size()) == 0);
}

class AddressMacListConvertor final : public Convertor {
 public:
  AddressMacListConvertor(IEnum* mappings, bool firstOnly, bool withManufacturer)
      : mappings_(mappings),
        ownNames_(newMacManufacturerNameConvertor()),
        firstOnly_(firstOnly),
        withManufacturer_(withManufacturer) {}

  string toString(void const* value) const override {
    if (!mappings_)
      return string();
    uint32_t address = *static_cast<uint32_t const*>(value);
    // The MACs stay in their mappings while the text is made: nothing here can change the
    // enumeration.
    vector<Bytes const*> macs;
    // Passing null starts the walk, and each entry then leads to the next until null comes back.
    for (BaseObject* e = mappings_->next(nullptr); e; e = mappings_->next(e)) {
      MacMapping* m = dynamic_cast<MacMapping*>(e);
      // Both addresses are in network byte order, so they are compared unconverted.
      if (!m || m->address != address)
        continue;
      macs.push_back(&m->mac);
      // Stopping before the sort is what makes this the first match in enumeration order and not
      // the lowest MAC.
      if (firstOnly_)
        break;
    }
    // Sorting also brings equal MACs together, which the loop below relies on: B, A, B becomes A,
    // B, B and prints as A, B.
    std::sort(macs.begin(), macs.end(), macBefore);
    string out;
    for (unsigned i = 0; i < macs.size(); ++i) {
      if (i > 0 && sameBytes(macs[i - 1], macs[i]))
        continue;
      if (!out.empty())
        out.append(", ");
      appendMac(out, *macs[i]);
    }
    return out;
  }

 private:
  void appendMac(string& out, Bytes const& mac) const {
    if (withManufacturer_) {
      out.append(formatMacWithManufacturer(mac.data(), mac.size()));
      return;
    }
    out.append(formatMacAddress(mac.data(), mac.size()));
    out.append(" - ");
    IClientContext* context = clientContext();
    // The context is looked up for each MAC and never stored, so one installed or removed after
    // this convertor was made is respected.
    IConvertor* names = context ? context->manufacturerNameConvertor() : ownNames_.get();
    out.append(names->toString(&mac));
  }

  // The reference keeps the enumeration alive as long as the convertor; null is allowed and makes
  // every text empty.
  ref_ptr<IEnum> mappings_;
  // The same names as the client context's shared convertor, for when no context is installed.
  ref_ptr<IConvertor> ownNames_;
  bool firstOnly_;
  bool withManufacturer_;
};

}  // namespace

IConvertor* newAddressMacListConvertor(IEnum* mappings, bool firstOnly, bool withManufacturer) {
  return new AddressMacListConvertor(mappings, firstOnly, withManufacturer);
}

IConvertor* newAddressMacListConvertor(Session* session, bool firstOnly, bool withManufacturer) {
  // The first argument is an enumeration pointer, so this picks the overload above, which also
  // takes the null of a missing session.
  return newAddressMacListConvertor(session ? session->getMirror<MacMapping>() : nullptr, firstOnly,
                                    withManufacturer);
}
