// What the table tests share: a row object with a few fields, an enumeration whose order, parents
// and changes the test sets, and a fixture that shows a table of 420x200 pixels on the headless
// display.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "GuiBench.h"
#include "base/BaseContext.h"
#include "base/CallbackList.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/IEnum.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/Table.h"
#include "platform/Input.h"
#include "platform/Loop.h"

namespace tabletest {

class Row final : public BaseObject {
 public:
  Row(uint32_t id, std::string const& name, uint32_t count = 0)
      : BaseObject(id, string(name.c_str())), count(count) {}
  uint32_t count;
  uint32_t address = 0;
  bool shown = true;
};

inline MemberAccess nameField() {
  return [](BaseObject* o) -> void* { return BaseObject::nameMember(o); };
}
inline MemberAccess countField() {
  return memberAccess<&Row::count>();
}

// Entries in the order the test gives (the order strict ordering shows), with parents.
class RowEnum final : public IEnum {
 public:
  BaseObject* find(uint32_t id) override {
    for (auto& row : rows_)
      if (row->getId() == id)
        return row.get();
    return nullptr;
  }
  BaseObject* next(BaseObject* entry) override {
    if (!entry)
      return rows_.empty() ? nullptr : rows_.front().get();
    for (size_t i = 0; i + 1 < rows_.size(); ++i)
      if (rows_[i].get() == entry)
        return rows_[i + 1].get();
    return nullptr;
  }
  uint32_t getParentId(BaseObject* entry) override {
    auto found = parents.find(entry->getId());
    return found == parents.end() ? BaseObject::noId : found->second;
  }
  IBase* subscribe(EnumCallback callback) override { return callbacks_.connect(callback); }
  Color getTextColor(BaseObject* entry) override {
    auto found = textColors.find(entry->getId());
    return found == textColors.end() ? IEnum::getTextColor(entry) : found->second;
  }

  Row* add(uint32_t id, std::string const& name, uint32_t count = 0, uint32_t parent = BaseObject::noId) {
    ref_ptr<Row> row = new Row(id, name, count);
    if (parent != BaseObject::noId)
      parents[id] = parent;
    rows_.push_back(row);
    callbacks_.fire(enum_change::added, static_cast<BaseObject*>(row.get()));
    return row.get();
  }
  Row* row(uint32_t id) { return static_cast<Row*>(find(id)); }
  void change(uint32_t id) { callbacks_.fire(enum_change::changed, find(id)); }
  void remove(uint32_t id) {
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i]->getId() != id)
        continue;
      ref_ptr<Row> gone = rows_[i];
      rows_.erase(rows_.begin() + long(i));
      callbacks_.fire(enum_change::removed, static_cast<BaseObject*>(gone.get()));
      return;
    }
  }
  // Moves the entry to the position among the others and tells it as a change.
  void move(uint32_t id, size_t position) {
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i]->getId() != id)
        continue;
      ref_ptr<Row> moved = rows_[i];
      rows_.erase(rows_.begin() + long(i));
      rows_.insert(rows_.begin() + long(position), moved);
      change(id);
      return;
    }
  }
  void reset() { callbacks_.fire(enum_change::reset, static_cast<BaseObject*>(nullptr)); }
  void clear() { rows_.clear(); }

  std::map<uint32_t, uint32_t> parents;
  // Text colours other than the rows' own, by id.
  std::map<uint32_t, Color> textColors;

 private:
  std::vector<ref_ptr<Row>> rows_;
  Callbacks<void(unsigned, BaseObject*)> callbacks_;
};

class Counter final : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent* event) override {
    ++count;
    if (auto* e = dynamic_cast<TableEvent*>(event)) {
      object = e->object ? e->object->getId() : BaseObject::noId;
      column = e->column;
      extra = e->extra;
    }
    if (auto* k = dynamic_cast<TableKeyEvent*>(event))
      tag = k->tag;
  }
  int count = 0;
  uint32_t object = 0;
  int column = 0;
  int extra = 0;
  uint32_t tag = 0;
};

class TableFixture : public guitest::GuiTest {
 protected:
  void SetUp() override {
    guitest::GuiTest::SetUp();
    context_.emplace();
    frame_ = widget("frame");
    ASSERT_TRUE(frame_->createCanvas(nullptr, WS_POPUP | WS_VISIBLE));
    SetWindowPos(frame_->hwnd(), nullptr, 0, 0, 440, 220, SWP_NOZORDER);
    table_ = createTable(frame_->window);
    ASSERT_TRUE(table_);
    table_->getWindow()->setRect(nullptr, Rect(0, 0, 420, 200), 0);
    objects_ = new RowEnum;
  }
  void TearDown() override {
    if (table_ && table_->getWindow())
      table_->getWindow()->destroy();
    table_ = nullptr;
    guitest::GuiTest::TearDown();
    context_.reset();
    cout.flush();
  }
  // The usual two columns: "Name" (text, 120) and "Count" (integer, 60); the first sorts.
  void addColumns() {
    table_->addColumn(createTextColumn(nameField()), "Name", 120, true);
    table_->addColumn(createIntegerColumn(countField(), 10), "Count", 60, true);
  }
  // Shows the enumeration and paints, which loads the rows.
  void show() {
    table_->setObjects(objects_.get());
    paint();
  }
  void paint() {
    table_->getWindow()->invalidate(false);
    platform::pumpUntilIdle();
  }
  std::vector<uint32_t> ids() const {
    vector<uint32_t> shown = table_->displayedIds();
    return std::vector<uint32_t>(shown.begin(), shown.end());
  }
  std::vector<uint32_t> selected() const {
    vector<uint32_t> chosen;
    table_->getSelectedIds(chosen);
    return std::vector<uint32_t>(chosen.begin(), chosen.end());
  }
  // The client point of a row's middle (by display index) and column x.
  Point rowPoint(int index, int x = 30) const {
    return Point{x, table_->headerHeight() + Table::rowHeight * (index - table_->firstShown()) + 7};
  }
  POINT screen(Point p) const {
    POINT s{p.x, p.y};
    ClientToScreen(table_->getWindow()->getHandle(), &s);
    return s;
  }
  // Each click comes a second after the last input, so two clicks never make a double click.
  void click(Point p, int button = 0) {
    settle();
    platform::inputPointerMove(screen(p));
    platform::inputButton(button, true);
    platform::inputButton(button, false);
    platform::pumpUntilIdle();
  }
  void settle() {
    clock_->advanceMs(1000);
    platform::pumpUntilIdle();
  }
  void key(int vk) {
    platform::inputKey(vk, true);
    platform::inputKey(vk, false);
    platform::pumpUntilIdle();
  }

  std::optional<BaseContext> context_;
  guitest::TestWidget* frame_ = nullptr;
  ref_ptr<Table> table_;
  ref_ptr<RowEnum> objects_;
};

}  // namespace tabletest
