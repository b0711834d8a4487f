// The combining kinds. Parts are reached through their accessors on the whole value; the const
// operations hand the accessor a non-const pointer that it only offsets.
#include "common/convert/CombinedConvertors.h"

#include "base/Dependee.h"
#include "base/RefPtr.h"

// Builds convertors that hand the work to other convertors and join, choose between or dress up
// their results. The combining kinds hold parts and give each part's convertor the address its
// accessor finds in the whole value. The decorating kinds pass the value on unchanged, and the
// integer-over-double kind passes a temporary u32 instead. Going from text to value, the combining
// kinds either cut the text at a separator or ask the parts which one accepts it. The maker
// functions at the end allocate the objects, which keep their parts by reference.
void* wholeValue(void* whole) {
  return whole;
}

namespace {

// Pairs the place of a part with the convertor that reads it; the ref_ptr keeps that convertor
// alive as long as the part is held.
struct Part {
  PartAccess access;
  ref_ptr<IConvertor> convertor;

  void* at(void* whole) const { return access(whole); }
  void const* at(void const* whole) const { return access(const_cast<void*>(whole)); }
  string text(void const* whole) const { return convertor->toString(at(whole)); }
};

// Cut at the first separator: before and after; without one, the whole text and nothing, or,
// for the field pair, the whole text twice.
struct Cut {
  string first;
  string second;
};
Cut cut(string const& text, string const& separator, bool repeatWhole) {
  // An empty separator counts as not found, so the text stays whole instead of being cut at
  // position 0.
  unsigned at = separator.empty() ? string::npos : text.find(separator);
  if (at == string::npos)
    return Cut{text, repeatWhole ? text : string()};
  // With ":" the text "a:b:c" gives "a" and "b:c": a later separator stays in the second text.
  return Cut{text.substr(0, at), text.substr(at + separator.size())};
}

// The events of two parts as one source; a part with no events of its own gives the null source.
IDependee* combined(Part const& a, Part const& b) {
  IDependee* x = a.convertor->changeEvent();
  IDependee* y = b.convertor->changeEvent();
  if (x == nullDependee())
    return y;
  // Parts that share one source get that source itself, with no combined object made.
  if (y == nullDependee() || y == x)
    return x;
  return combineDependees(x, y);
}

// Treats several parts of one value as alternatives in priority order: showing takes the first
// part that is set, reading takes the first part whose convertor accepts the text. The order given
// to the constructor decides both.
class AlternativesConvertor final : public Convertor {
 public:
  explicit AlternativesConvertor(vector<ConvertorPart> const& parts) {
    for (ConvertorPart const& p : parts)
      parts_.push_back(Part{p.access, p.convertor});
  }
  string toString(void const* value) const override {
    for (Part const& p : parts_) {
      if (p.convertor->isSet(p.at(value)))
        return p.text(value);
    }
    return string();
  }
  void fromString(void* value, string const& text) const override {
    // At most one part is written: the return keeps later parts that would also accept the text
    // untouched. When no part accepts it, the value stays as it was.
    for (Part const& p : parts_) {
      if (p.convertor->isValid(text)) {
        p.convertor->fromString(p.at(value), text);
        return;
      }
    }
  }
  bool isValid(string const& text) const override {
    for (Part const& p : parts_) {
      if (p.convertor->isValid(text))
        return true;
    }
    return false;
  }
  bool isSet(void const* value) const override {
    for (Part const& p : parts_) {
      if (p.convertor->isSet(p.at(value)))
        return true;
    }
    return false;
  }
  void setDefault(void* value) const override {
    if (!parts_.empty())
      parts_[0].convertor->setDefault(parts_[0].at(value));
  }
  string typeName() const override {
    return parts_.empty() ? string("convertor") : parts_[0].convertor->typeName();
  }
  // The combined source is made on each call; callers keep what they are given.
  IDependee* changeEvent() const override {
    IDependee* all = parts_.empty() ? nullDependee() : parts_[0].convertor->changeEvent();
    // Folds the sources from left to right, skipping null sources and one identical to what has
    // been gathered so far. Sources null, A, A give A itself, without a combined object.
    for (unsigned i = 1; i < parts_.size(); ++i) {
      IDependee* next = parts_[i].convertor->changeEvent();
      if (next == nullDependee() || next == all)
        continue;
      all = all == nullDependee() ? next : combineDependees(all, next);
    }
    return all;
  }

 private:
  vector<Part> parts_;
};

// The shared base of the two-field kinds.
class TwoFields : public Convertor {
 public:
  TwoFields(PartAccess a1, IConvertor* c1, PartAccess a2, IConvertor* c2) : one_{a1, c1}, two_{a2, c2} {}
  bool isSet(void const* value) const override {
    return one_.convertor->isSet(one_.at(value)) || two_.convertor->isSet(two_.at(value));
  }
  IDependee* changeEvent() const override { return combined(one_, two_); }
  bool compare(void const* a, void const* b) const override {
    // Orders by the first field and uses the second to break ties. Asking in both directions finds
    // the tie: neither side comes before the other. With numeric parts, (1, 9) comes before (2,
    // 3), and (2, 3) before (2, 5).
    if (one_.convertor->compare(one_.at(a), one_.at(b)))
      return true;
    if (one_.convertor->compare(one_.at(b), one_.at(a)))
      return false;
    return two_.convertor->compare(two_.at(a), two_.at(b));
  }

 protected:
  Part one_;
  Part two_;
};

// Joins both texts with the separator and reads them back by cutting at the first one, so the
// first part's text must not contain the separator if it is to read back the same.
class DoubleFieldConvertor final : public TwoFields {
 public:
  DoubleFieldConvertor(PartAccess a1, IConvertor* c1, PartAccess a2, IConvertor* c2, string const& separator)
      : TwoFields(a1, c1, a2, c2), separator_(separator) {}
  string toString(void const* value) const override {
    string out = one_.text(value);
    out.append(separator_);
    out.append(two_.text(value));
    return out;
  }
  void fromString(void* value, string const& text) const override {
    Cut c = cut(text, separator_, false);
    one_.convertor->fromString(one_.at(value), c.first);
    two_.convertor->fromString(two_.at(value), c.second);
  }
  bool isValid(string const& text) const override {
    // Uses the same cut as fromString, so the check covers the two texts that would be stored.
    // With no separator in the text, the second convertor has to accept an empty one.
    Cut c = cut(text, separator_, false);
    return one_.convertor->isValid(c.first) && two_.convertor->isValid(c.second);
  }
  string typeName() const override { return string("double field"); }

 private:
  string separator_;
};

// Collapses two equal texts into one and undoes that on reading: parts showing 5 and 5 give "5",
// which reads back into both, while 5 and 8 with the separator "-" give "5-8".
class FieldPairConvertor final : public TwoFields {
 public:
  FieldPairConvertor(PartAccess a1, IConvertor* c1, PartAccess a2, IConvertor* c2, string const& separator)
      : TwoFields(a1, c1, a2, c2), separator_(separator) {}
  string toString(void const* value) const override {
    string first = one_.text(value);
    string second = two_.text(value);
    // Compares the texts, not the stored values, so different values that show alike also
    // collapse.
    if (first == second)
      return first;
    first.append(separator_);
    first.append(second);
    return first;
  }
  void fromString(void* value, string const& text) const override {
    Cut c = cut(text, separator_, true);
    one_.convertor->fromString(one_.at(value), c.first);
    two_.convertor->fromString(two_.at(value), c.second);
  }
  bool isValid(string const& text) const override {
    Cut c = cut(text, separator_, true);
    return one_.convertor->isValid(c.first) && two_.convertor->isValid(c.second);
  }
  void setDefault(void* value) const override {
    one_.convertor->setDefault(one_.at(value));
    two_.convertor->setDefault(two_.at(value));
  }
  string typeName() const override { return one_.convertor->typeName(); }

 private:
  string separator_;
};

class EitherConvertor final : public TwoFields {
 public:
  using TwoFields::TwoFields;
  string toString(void const* value) const override {
    string first = one_.text(value);
    // A part is shown when its convertor accepts the text it has just produced. If neither does,
    // the first part's text is the fallback.
    if (one_.convertor->isValid(first))
      return first;
    string second = two_.text(value);
    if (two_.convertor->isValid(second))
      return second;
    return first;
  }
  void fromString(void* value, string const& text) const override {
    // The second convertor also receives text that neither accepts, so a caller that wants to
    // refuse such text has to ask isValid first. The part not chosen keeps its old contents.
    if (one_.convertor->isValid(text))
      one_.convertor->fromString(one_.at(value), text);
    else
      two_.convertor->fromString(two_.at(value), text);
  }
  bool isValid(string const& text) const override {
    return one_.convertor->isValid(text) || two_.convertor->isValid(text);
  }
  void setDefault(void* value) const override {
    one_.convertor->setDefault(one_.at(value));
    two_.convertor->setDefault(two_.at(value));
  }
  string typeName() const override {
    string out = one_.convertor->typeName();
    out.append(" or ");
    out.append(two_.convertor->typeName());
    return out;
  }
  bool compare(void const* a, void const* b) const override {
    if (one_.convertor->isSet(one_.at(a)))
      return one_.convertor->compare(one_.at(a), one_.at(b));
    return two_.convertor->compare(two_.at(a), two_.at(b));
  }
};

// The shared base of the kinds that show one part with something added: display-only, the
// rest is the part's.
class Decorated : public Convertor {
 public:
  explicit Decorated(IConvertor* part) : part_(part) {}
  bool isSet(void const* value) const override { return part_->isSet(value); }
  void setDefault(void* value) const override { part_->setDefault(value); }
  string typeName() const override { return part_->typeName(); }
  IDependee* changeEvent() const override { return part_->changeEvent(); }
  // The order comes from the part's own compare, so text that a subclass adds or substitutes has
  // no influence on sorting.
  bool compare(void const* a, void const* b) const override { return part_->compare(a, b); }

 protected:
  ref_ptr<IConvertor> part_;
};

class SuffixConvertor final : public Decorated {
 public:
  SuffixConvertor(IConvertor* part, string const& suffix) : Decorated(part), suffix_(suffix) {}
  string toString(void const* value) const override {
    string out = part_->toString(value);
    out.append(suffix_);
    return out;
  }

 private:
  string suffix_;
};

// Reads the value directly as a u32 to test it, so the part must be a convertor over a u32 as
// well. With special 0 and text "none", 0 shows "none" and 5 shows what the part makes of it.
class SpecialValueConvertor final : public Decorated {
 public:
  SpecialValueConvertor(IConvertor* part, uint32_t special, string const& text)
      : Decorated(part), special_(special), text_(text) {}
  string toString(void const* value) const override {
    return *static_cast<uint32_t const*>(value) == special_ ? text_ : part_->toString(value);
  }

 private:
  uint32_t special_;
  string text_;
};

// The integer part sees a u32 made from the double (truncated through a 64-bit integer).
class IntegerAsRealConvertor final : public Convertor {
 public:
  explicit IntegerAsRealConvertor(IConvertor* part) : part_(part) {}
  string toString(void const* value) const override {
    uint32_t v = word(value);
    return part_->toString(&v);
  }
  void fromString(void* value, string const& text) const override {
    // Starting at 0 gives the double a defined value even if the part stores nothing. A double
    // holds any u32 exactly, so the way back loses nothing.
    uint32_t v = 0;
    part_->fromString(&v, text);
    *static_cast<double*>(value) = double(v);
  }
  bool isValid(string const& text) const override { return part_->isValid(text); }
  bool isSet(void const* value) const override {
    uint32_t v = word(value);
    return part_->isSet(&v);
  }
  void setDefault(void* value) const override {
    uint32_t v = 0;
    part_->setDefault(&v);
    *static_cast<double*>(value) = double(v);
  }
  string typeName() const override { return part_->typeName(); }
  bool compare(void const* a, void const* b) const override {
    // Compares the doubles themselves, so 3.2 sorts before 3.9 though the part sees 3 for both.
    return *static_cast<double const*>(a) < *static_cast<double const*>(b);
  }

 private:
  // Out-of-range doubles (NaN, beyond 64 bits) would be undefined to convert: they count as 0.
  static uint32_t word(void const* value) {
    double d = *static_cast<double const*>(value);
    // The negated form also catches NaN, for which both comparisons are false. The limits lie just
    // inside the range of int64_t, whose top is about 9.22e18.
    if (!(d > -9.2e18 && d < 9.2e18))
      return 0;
    // Going through int64_t gives negative numbers a defined wrap modulo 2^32: 3.9 becomes 3,
    // while -1.5 becomes -1 and then 4294967295.
    return uint32_t(int64_t(d));
  }
  ref_ptr<IConvertor> part_;
};

}  // namespace

IConvertor* newAlternativesConvertor(vector<ConvertorPart> const& parts) {
  return new AlternativesConvertor(parts);
}
IConvertor* newDoubleFieldConvertor(PartAccess access1, IConvertor* convertor1, PartAccess access2,
                                    IConvertor* convertor2, string const& separator) {
  return new DoubleFieldConvertor(access1, convertor1, access2, convertor2, separator);
}
IConvertor* newTripleFieldConvertor(PartAccess access1, IConvertor* convertor1, PartAccess access2,
                                    IConvertor* convertor2, PartAccess access3, IConvertor* convertor3,
                                    string const& separator) {
  // The inner convertor takes fields two and three; the outer one hands it the whole value through
  // wholeValue, so access2 and access3 still start from the object. Reading "1:2:3" with ":" cuts
  // off "1" first, then the inner convertor splits "2:3".
  IConvertor* rest = new DoubleFieldConvertor(access2, convertor2, access3, convertor3, separator);
  return new DoubleFieldConvertor(access1, convertor1, &wholeValue, rest, separator);
}
IConvertor* newFieldPairConvertor(PartAccess access1, IConvertor* convertor1, PartAccess access2,
                                  IConvertor* convertor2, string const& separator) {
  return new FieldPairConvertor(access1, convertor1, access2, convertor2, separator);
}
IConvertor* newEitherConvertor(PartAccess access1, IConvertor* convertor1, PartAccess access2,
                               IConvertor* convertor2) {
  return new EitherConvertor(access1, convertor1, access2, convertor2);
}
IConvertor* newSuffixConvertor(IConvertor* convertor, string const& suffix) {
  return new SuffixConvertor(convertor, suffix);
}
IConvertor* newSpecialValueConvertor(IConvertor* convertor, uint32_t specialValue, string const& text) {
  return new SpecialValueConvertor(convertor, specialValue, text);
}
IConvertor* newIntegerAsRealConvertor(IConvertor* convertor) {
  return new IntegerAsRealConvertor(convertor);
}
