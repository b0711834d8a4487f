// The list kind: elements through the adapter, texts through the element convertor.
#include <algorithm>

#include "base/RefPtr.h"
#include "common/convert/ListConvertors.h"
#include "runtime/Vector.h"

namespace {

// One element made by the adapter, freed when it goes.
class Element {
 public:
  // Keeps a bare adapter pointer, so the adapter has to outlive the element; the convertor's
  // ref_ptr sees to that below.
  explicit Element(IListAdapter const* adapter) : adapter_(adapter), value_(adapter->newElement()) {}
  ~Element() { adapter_->freeElement(value_); }
  // A copy would free the same value twice.
  Element(Element const&) = delete;
  Element& operator=(Element const&) = delete;
  void* get() const { return value_; }

 private:
  IListAdapter const* adapter_;
  void* value_;
};

// Showing and comparing refill an element through get for each index, while reading text makes a
// new element for each piece.
class ListConvertor final : public Convertor {
 public:
  ListConvertor(IListAdapter* adapter, IConvertor* element, bool multiLine, bool firstOnly, bool sortedUnique)
      : adapter_(adapter),
        element_(element),
        separator_(multiLine ? "\r\n" : ", "),
        firstOnly_(firstOnly),
        sortedUnique_(sortedUnique) {}

  string toString(void const* value) const override {
    unsigned n = adapter_->count(value);
    Element e(adapter_.get());
    string out;
    if (sortedUnique_) {
      vector<string> texts;
      for (unsigned i = 0; i < n; ++i) {
        adapter_->get(value, i, e.get());
        string t = element_->toString(e.get());
        if (!t.empty())
          texts.push_back(t);
      }
      // Sorting brings equal texts together, so a look at the previous one drops duplicates: "b",
      // "a", "b" gives "a, b". With firstOnly_ the loop below stops at the second distinct text,
      // leaving the smallest.
      std::sort(texts.begin(), texts.end());
      for (unsigned i = 0; i < texts.size(); ++i) {
        if (i && texts[i] == texts[i - 1])
          continue;
        if (!out.empty()) {
          if (firstOnly_)
            break;
          out.append(separator_);
        }
        out.append(texts[i]);
      }
      return out;
    }
    bool previousShown = false;
    for (unsigned i = 0; i < n; ++i) {
      adapter_->get(value, i, e.get());
      string t = element_->toString(e.get());
      // A separator follows an element only if it showed text: "a", "", "b" gives "a, b". With
      // firstOnly_ the loop ends after the first non-empty text, so empty ones before it are
      // passed over.
      if (i && previousShown) {
        if (firstOnly_)
          break;
        out.append(separator_);
      }
      out.append(t);
      previousShown = !t.empty();
    }
    return out;
  }

  void fromString(void* value, string const& text) const override {
    adapter_->clear(value);
    unsigned start = 0;
    for (;;) {
      unsigned end = text.find(separator_, start);
      if (end == string::npos)
        end = text.size();
      // A new element for each piece keeps contents from the previous piece from carrying over
      // when the element convertor leaves something unwritten.
      Element e(adapter_.get());
      element_->fromString(e.get(), text.substr(start, end - start));
      adapter_->append(value, e.get());
      if (end == text.size() || firstOnly_)
        break;
      start = end + separator_.size();
    }
  }

  bool isValid(string const& text) const override {
    if (firstOnly_ && text.find(separator_) != string::npos)
      return false;
    unsigned start = 0;
    for (;;) {
      unsigned end = text.find(separator_, start);
      if (end == string::npos)
        end = text.size();
      if (!element_->isValid(text.substr(start, end - start)))
        return false;
      // A separator at the very end does not finish the loop: start then equals the text's size,
      // and the empty last piece is checked too.
      if (end == text.size())
        return true;
      start = end + separator_.size();
    }
  }

  bool isSet(void const* value) const override { return adapter_->count(value) != 0; }
  string typeName() const override { return element_->typeName(); }
  IDependee* changeEvent() const override { return element_->changeEvent(); }

  bool compare(void const* a, void const* b) const override {
    unsigned na = adapter_->count(a), nb = adapter_->count(b);
    Element x(adapter_.get()), y(adapter_.get());
    for (unsigned i = 0; i < na && i < nb; ++i) {
      adapter_->get(a, i, x.get());
      adapter_->get(b, i, y.get());
      // Asking in both directions tells a tie, which moves on to the next index. If one list is
      // the beginning of the other, the shorter comes first: 1, 2 before 1, 2, 3.
      if (element_->compare(x.get(), y.get()))
        return true;
      if (element_->compare(y.get(), x.get()))
        return false;
    }
    return na < nb;
  }

 private:
  ref_ptr<IListAdapter> adapter_;
  ref_ptr<IConvertor> element_;
  string separator_;
  bool firstOnly_;
  bool sortedUnique_;
};

}  // namespace

IConvertor* newListConvertor(IListAdapter* adapter, IConvertor* element, bool multiLine, bool firstOnly,
                             bool sortedUnique) {
  return new ListConvertor(adapter, element, multiLine, firstOnly, sortedUnique);
}
