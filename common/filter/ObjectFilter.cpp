// The eight filter kinds and their interning: one Cache per kind in the application context,
// keyed by the kind's parameters (filters and enumerations by identity, a pattern by its text).
#include "common/filter/ObjectFilter.h"

#include <cstdint>

#include "base/CacheBase.h"
#include "base/RefPtr.h"
#include "base/Regex.h"
#include "common/app/AppContext.h"
#include "runtime/Ostream.h"
#include "runtime/Vector.h"

namespace {

// Function and object pointers are ordered by their numeric values: `<` on unrelated pointers
// is not an order the language promises.
uintptr_t keyOf(void const* p) {
  return reinterpret_cast<uintptr_t>(p);
}
// A function pointer does not convert implicitly to void const*, so member accessors need an
// overload of their own.
uintptr_t keyOf(MemberAccess m) {
  return reinterpret_cast<uintptr_t>(m);
}

class Filter : public CachedValue<IObjectFilter> {
 protected:
  ~Filter() override = default;
};

struct OneKey {
  IObjectFilter* filter;
  bool operator<(OneKey const& o) const { return keyOf(filter) < keyOf(o.filter); }
};

// The order of the two filters is part of the key: (a, b) and (b, a) are different keys and give
// two filters, though both select the same objects.
struct PairKey {
  IObjectFilter* a;
  IObjectFilter* b;
  bool operator<(PairKey const& o) const {
    if (a != o.a)
      return keyOf(a) < keyOf(o.a);
    return keyOf(b) < keyOf(o.b);
  }
};

// Equals and contains filters both use this key; the separate cache of each kind keeps member m
// with value 3 from meaning both.
struct ValueKey {
  MemberAccess member;
  uint32_t value;
  bool operator<(ValueKey const& o) const {
    if (member != o.member)
      return keyOf(member) < keyOf(o.member);
    return value < o.value;
  }
};

// Patterns are compared as text, so two spellings of the same expression intern as two filters.
struct PatternKey {
  MemberAccess member;
  string pattern;
  bool operator<(PatternKey const& o) const {
    if (member != o.member)
      return keyOf(member) < keyOf(o.member);
    return pattern < o.pattern;
  }
};

struct RefKey {
  MemberAccess member;
  IEnum* objects;
  IObjectFilter* filter;
  bool operator<(RefKey const& o) const {
    if (member != o.member)
      return keyOf(member) < keyOf(o.member);
    if (objects != o.objects)
      return keyOf(objects) < keyOf(o.objects);
    return keyOf(filter) < keyOf(o.filter);
  }
};

// The key carries a bare pointer, while the filter holds a reference: as long as this filter
// lives, the address in its key cannot pass to another filter and make a false match in the cache.
class NotFilter final : public Filter {
 public:
  explicit NotFilter(OneKey const& k) : inner_(k.filter) {}
  bool matches(BaseObject const* o) override { return !inner_->matches(o); }

 private:
  ref_ptr<IObjectFilter> inner_;
};

class AndFilter final : public Filter {
 public:
  explicit AndFilter(PairKey const& k) : a_(k.a), b_(k.b) {}
  bool matches(BaseObject const* o) override { return a_->matches(o) && b_->matches(o); }

 private:
  ref_ptr<IObjectFilter> a_;
  ref_ptr<IObjectFilter> b_;
};

class OrFilter final : public Filter {
 public:
  explicit OrFilter(PairKey const& k) : a_(k.a), b_(k.b) {}
  bool matches(BaseObject const* o) override { return a_->matches(o) || b_->matches(o); }

 private:
  ref_ptr<IObjectFilter> a_;
  ref_ptr<IObjectFilter> b_;
};

// The accessor takes a non-const object, hence the cast; the callers here only read through the
// result. The address comes back untyped, so each caller must cast it to the member's real type,
// and the object must be of the class the accessor was made for.
void* memberOf(MemberAccess member, BaseObject const* o) {
  return member(const_cast<BaseObject*>(o));
}

class EqualsFilter final : public Filter {
 public:
  explicit EqualsFilter(ValueKey const& k) : key_(k) {}
  bool matches(BaseObject const* o) override {
    return *static_cast<uint32_t const*>(memberOf(key_.member, o)) == key_.value;
  }

 private:
  ValueKey key_;
};

// A linear search that stops at the first hit: 9 in {4, 9, 9} is found at index 1, and an empty
// list holds nothing.
bool holds(vector<uint32_t> const& list, uint32_t value) {
  for (uint32_t i = 0; i < list.size(); ++i)
    if (list[i] == value)
      return true;
  return false;
}

class ContainsFilter final : public Filter {
 public:
  explicit ContainsFilter(ValueKey const& k) : key_(k) {}
  bool matches(BaseObject const* o) override {
    return holds(*static_cast<vector<uint32_t> const*>(memberOf(key_.member, o)), key_.value);
  }

 private:
  ValueKey key_;
};

class RegexpFilter final : public Filter {
 public:
  explicit RegexpFilter(PatternKey const& k) : member_(k.member), regexp_(createRegExp(k.pattern)) {
    // A filter typed by a user may not compile; it then shows nothing rather than everything,
    // and says so once.
    if (!regexp_->isValid())
      cout << "ObjectFilter: regular expression of " << k.pattern.size()
           << " bytes not accepted; the filter matches nothing\n";
  }
  // Validity is not tested again here: an expression that was not accepted is relied on to match
  // no text.
  bool matches(BaseObject const* o) override {
    string const& text = *static_cast<string const*>(memberOf(member_, o));
    return regexp_->matches(string_view(text.data(), text.size()));
  }

 private:
  MemberAccess member_;
  ref_ptr<RegExp> regexp_;
};

// The target is looked up on each call, so the answer depends on the present content of objects_
// as well as on the object. An id without an object gives false even when the inner filter is a
// negation, whereas filterNot around this filter gives true for it.
class RefFilter final : public Filter {
 public:
  explicit RefFilter(RefKey const& k) : member_(k.member), objects_(k.objects), inner_(k.filter) {}
  bool matches(BaseObject const* o) override {
    BaseObject* target = objects_->find(*static_cast<uint32_t const*>(memberOf(member_, o)));
    return target && inner_->matches(target);
  }

 private:
  MemberAccess member_;
  ref_ptr<IEnum> objects_;
  ref_ptr<IObjectFilter> inner_;
};

// Ids without an object are skipped, and an empty list gives false. Where the negation goes
// matters: with ids {7, 9}, of which only 7 matches f, filterNot around this filter over f is
// false, but this filter over filterNot(f) is true, through 9.
class AnyRefFilter final : public Filter {
 public:
  explicit AnyRefFilter(RefKey const& k) : member_(k.member), objects_(k.objects), inner_(k.filter) {}
  bool matches(BaseObject const* o) override {
    auto const& ids = *static_cast<vector<uint32_t> const*>(memberOf(member_, o));
    for (uint32_t i = 0; i < ids.size(); ++i) {
      BaseObject* target = objects_->find(ids[i]);
      if (target && inner_->matches(target))
        return true;
    }
    return false;
  }

 private:
  MemberAccess member_;
  ref_ptr<IEnum> objects_;
  ref_ptr<IObjectFilter> inner_;
};

// Value must be constructible from Key, and each kind is paired with one Value and Key throughout
// the callers below. The result is a plain pointer, so a caller that drops it without taking a
// reference leaks a newly made filter.
template <class Value, class Key>
IObjectFilter* intern(AppContext::FilterKind kind, Key const& key) {
  if (!appContext)
    return new Value(key);
  return appContext->filterCache<Key, Value>(kind).get(key, [](Key const& k) { return new Value(k); });
}

}  // namespace

// Null is not accepted as "no filter" here, unlike in filterEnum: matches calls the inner filter
// unchecked. A double negation is not folded, so it yields a filter distinct from the original.
IObjectFilter* filterNot(IObjectFilter* filter) {
  return intern<NotFilter>(AppContext::filterNot, OneKey{filter});
}

IObjectFilter* filterAnd(IObjectFilter* a, IObjectFilter* b) {
  return intern<AndFilter>(AppContext::filterAnd, PairKey{a, b});
}

IObjectFilter* filterOr(IObjectFilter* a, IObjectFilter* b) {
  return intern<OrFilter>(AppContext::filterOr, PairKey{a, b});
}

IObjectFilter* filterEquals(MemberAccess member, uint32_t value) {
  return intern<EqualsFilter>(AppContext::filterEquals, ValueKey{member, value});
}

IObjectFilter* filterContains(MemberAccess member, uint32_t value) {
  return intern<ContainsFilter>(AppContext::filterContains, ValueKey{member, value});
}

// The expression is compiled in the filter's constructor, so callers sharing a live filter share
// one compilation.
IObjectFilter* filterRegexp(MemberAccess member, string const& pattern) {
  return intern<RegexpFilter>(AppContext::filterRegex, PatternKey{member, pattern});
}

// Since objects counts by identity, passing a fresh filterEnum result on each call gives a new
// filter each time; sharing needs the same enumeration object.
IObjectFilter* filterRef(MemberAccess member, IEnum* objects, IObjectFilter* filter) {
  return intern<RefFilter>(AppContext::filterReference, RefKey{member, objects, filter});
}

IObjectFilter* filterAnyRef(MemberAccess member, IEnum* objects, IObjectFilter* filter) {
  return intern<AnyRefFilter>(AppContext::filterAnyReference, RefKey{member, objects, filter});
}
