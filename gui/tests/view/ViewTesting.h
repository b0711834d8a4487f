// Stand-ins for the view tests: a caption that records the colours it is given (so a label's
// colour is read exactly, not from antialiased pixels) and a view whose answers a test sets.
#pragma once

#include <string>
#include <vector>

#include "base/CallbackList.h"
#include "base/RefCountedAs.h"
#include "common/object/IEnum.h"
#include "gui/control/ILabel.h"
#include "gui/view/IView.h"
#include "platform/Win32.h"

namespace viewtest {

class FakeCaption : public RefCountedAs<IBase>, public ILabel {
 public:
  void* getInterface(uint32_t id) override { return id == ILabel::id ? static_cast<ILabel*>(this) : nullptr; }
  void setText(string const& text) override { this->text = text.c_str(); }
  void setTextColor(Color color) override { colours.push_back(color); }
  void setBackgroundColor(Color) override {}
  // The last colour set; window text when none was.
  Color colour() const { return colours.empty() ? Color(COLOR_WINDOWTEXT) : colours.back(); }

  std::string text;
  std::vector<Color> colours;
};

inline Color const red = Color::rgb(255, 0, 0);
inline Color const blue = Color::rgb(0, 0, 255);
inline Color windowText() {
  return Color(COLOR_WINDOWTEXT);
}
inline Color grey() {
  return Color(COLOR_GRAYTEXT);
}
inline char const* colourName(Color c) {
  return c == red            ? "red"
         : c == blue         ? "blue"
         : c == windowText() ? "window text"
         : c == grey()       ? "grey"
                             : "other";
}

// A view without widgets: valid, enabled and changed as the test says; counts its calls.
class FakeView : public RefCountedAs<IView> {
 public:
  FakeView(std::string name, bool valid, bool enabled) : name(std::move(name)), valid(valid) {
    if (!enabled)
      count = -1;
  }
  bool isValid() override { return valid; }
  void describeError(string& title, string& text, bool focus) override {
    title = ("title " + name).c_str();
    text = ("text " + name).c_str();
    focused = focus;
  }
  IBase* createLabel(IBase*) override { return nullptr; }
  IBase* createWidget(IBase*, IBase*) override { return nullptr; }
  void load() override {
    ++loads;
    changed = false;
  }
  void store() override { ++stores; }
  bool isChanged() override { return changed; }
  void enable() override { ++count; }
  void disable() override { --count; }
  bool isEnabled() override { return count >= 0; }

  std::string name;
  bool valid;
  bool changed = false;
  bool focused = false;
  int count = 0;
  int loads = 0;
  int stores = 0;
};

class FakeValidator : public RefCountedAs<IValidator> {
 public:
  FakeValidator(std::string name, bool valid) : name(std::move(name)), valid(valid) {}
  bool isValid() override { return valid; }
  void describeError(string& title, string& text, bool) override {
    title = ("title " + name).c_str();
    text = ("text " + name).c_str();
  }
  std::string name;
  bool valid;
};

// An entry with a check mark the test sets.
class Entry final : public BaseObject {
 public:
  Entry(uint32_t id, std::string const& name, uint32_t parent)
      : BaseObject(id, string(name.c_str())), parent(parent) {}
  bool isChecked() const override { return checked; }
  uint32_t parent;
  bool checked = false;
};

// Entries in the order added, with parents; changes are told to subscribers.
class EntryEnum final : public IEnum {
 public:
  BaseObject* find(uint32_t id) override {
    for (auto& e : entries_) {
      if (e->getId() == id)
        return e.get();
    }
    return nullptr;
  }
  BaseObject* next(BaseObject* entry) override {
    if (!entry)
      return entries_.empty() ? nullptr : entries_.front().get();
    for (size_t i = 0; i + 1 < entries_.size(); ++i) {
      if (entries_[i].get() == entry)
        return entries_[i + 1].get();
    }
    return nullptr;
  }
  uint32_t getParentId(BaseObject* entry) override { return static_cast<Entry*>(entry)->parent; }
  IBase* subscribe(EnumCallback callback) override { return callbacks_.connect(callback); }

  Entry* add(uint32_t id, std::string const& name, uint32_t parent = BaseObject::noId) {
    ref_ptr<Entry> entry = new Entry(id, name, parent);
    entries_.push_back(entry);
    callbacks_.fire(enum_change::added, static_cast<BaseObject*>(entry.get()));
    return entry.get();
  }

 private:
  std::vector<ref_ptr<Entry>> entries_;
  Callbacks<void(unsigned, BaseObject*)> callbacks_;
};

}  // namespace viewtest
