// OidConvertor: oidToText/textToOid with a cache of the texts it has judged, emptied whenever the
// MIB enumeration changes (a name may now mean another node).
#include "common/snmp/OidConvertor.h"

#include "base/RefPtr.h"
#include "common/snmp/MibTree.h"
#include "runtime/Map.h"

namespace {

Oid const& oidAt(void const* value) {
  return *static_cast<Oid const*>(value);
}

class OidConvertor final : public Convertor {
 public:
  explicit OidConvertor(IEnum* mib) : mib_(mib) {
    if (mib_)
      subscription_ = mib_->subscribe([this](unsigned, BaseObject*) { cache_.clear(); });
  }
  ~OidConvertor() override { subscription_ = nullptr; }

  string toString(void const* value) const override { return oidToText(oidAt(value), mib_.get()); }
  bool isValid(string const& text) const override {
    if (Judged const* known = cache_.get(text))
      return known->accepted;
    Judged judged;
    judged.accepted = textToOid(text, mib_.get(), judged.oid);
    remember(text, judged);
    return judged.accepted;
  }
  // A refused text leaves the parts read before the fault.
  void fromString(void* value, string const& text) const override {
    Oid& oid = *static_cast<Oid*>(value);
    oid.parts.clear();
    if (Judged const* known = cache_.get(text)) {
      oid = known->oid;
      return;
    }
    Judged judged;
    judged.accepted = textToOid(text, mib_.get(), oid);
    judged.oid = oid;
    remember(text, judged);
  }
  bool isSet(void const* value) const override { return !oidAt(value).parts.empty(); }
  void setDefault(void* value) const override { static_cast<Oid*>(value)->parts.clear(); }
  string typeName() const override { return string("snmp oid"); }
  bool compare(void const* a, void const* b) const override {
    vector<uint32_t> const& x = oidAt(a).parts;
    vector<uint32_t> const& y = oidAt(b).parts;
    unsigned n = x.size() < y.size() ? x.size() : y.size();
    for (unsigned i = 0; i < n; ++i)
      if (x[i] != y[i])
        return x[i] < y[i];
    return x.size() < y.size();
  }

 private:
  struct Judged {
    bool accepted = false;
    Oid oid;
  };
  // Every distinct text typed would stay otherwise: past the bound the cache starts over.
  static constexpr unsigned cacheBound = 4096;
  void remember(string const& text, Judged const& judged) const {
    if (cache_.size() >= cacheBound)
      cache_.clear();
    cache_.insert(text, judged);
  }

  ref_ptr<IEnum> mib_;
  ref_ptr<IBase> subscription_;
  mutable map<string, Judged> cache_;
};

}  // namespace

IConvertor* newOidConvertor(IEnum* mib) {
  return new OidConvertor(mib);
}
