// The kinds of column value: a field through a convertor (plain and optional), the row's flag
// marks, a bar over a number, the strict-order button of the "#" column, a value shown only when
// a flag of the row is set, and two values joined into one text.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "common/object/IConvertor.h"
#include "common/object/IEnum.h"
#include "gui/draw/Brush.h"
#include "gui/draw/Pen.h"
#include "gui/table/ColumnValue.h"

// The toolkit's mark of one of common's letters, made once per letter and kept for the run.
class IFlagMark;
IFlagMark* markOf(FlagLetter* letter);
// Makes markOf answer this mark for the letter from now on (kept for the run): a letter that
// stands for an image, such as the check mark of checked lists.
void bindFlagMark(FlagLetter* letter, IFlagMark* mark);

// A field's own tooltip: called with the owner window, the field's storage and the argument
// given with it; null lets the default tooltip answer.
using FieldTooltip = IWindow* (*)(IWindow* owner, void const* field, void* argument);

class FieldColumnValue : public ColumnValue {
 public:
  // A null full convertor means the display convertor.
  FieldColumnValue(bool leftAligned, MemberAccess field, IConvertor* convertor, IConvertor* fullConvertor,
                   FieldTooltip tooltipFunction = nullptr, void* tooltipArgument = nullptr);

  IWindow* tooltip(IWindow* owner, DC* dc, BaseObject* row, Point p, Rect const& cell) override;
  string text(BaseObject* row) override;
  string fullText(BaseObject* row) override;
  // Final: the convertor's compare on the field is the whole order, which lets a table sorting
  // many rows take each row's field once and compare the fields directly.
  bool less(BaseObject* a, BaseObject* b) final;
  IDependee* changeEvent() override;
  MemberAccess fieldAccess() override { return field_; }
  // The cells draw text(row) and nothing else, also in the kinds below, which leave a cell empty
  // by an empty text; a kind that draws more gives a key of its own.
  bool lookKey(BaseObject* row, int, string& key) override;
  int paintLook(DC* dc, string const& key, BaseObject*, int, Rect const& cell) override {
    return paintText(dc, key, cell);
  }

  IConvertor* convertor() const { return convertor_.get(); }
  IConvertor* fullConvertor() const { return fullConvertor_.get(); }

 protected:
  ~FieldColumnValue() override = default;

  MemberAccess field_;
  ref_ptr<IConvertor> convertor_;
  ref_ptr<IConvertor> fullConvertor_;
  FieldTooltip tooltipFunction_;
  void* tooltipArgument_;
};

// A field cell left empty while the convertor says the field holds no value; the order, the
// full text and the tooltip still look at the field.
class OptionalFieldColumnValue final : public FieldColumnValue {
 public:
  using FieldColumnValue::FieldColumnValue;
  int paint(DC* dc, BaseObject* row, int rowIndex, Rect const& cell) override;
  void printPaint(cairo_t* cr, BaseObject* row, int rowIndex, Rect const& cell) override;
  string text(BaseObject* row) override;

 private:
  bool isSet(BaseObject* row) const { return convertor_->isSet(fieldOf(field_, row)); }
};

// The row's flag marks side by side, as the enumeration gives them.
class FlagsColumnValue final : public ColumnValue {
 public:
  explicit FlagsColumnValue(IEnum* source) : ColumnValue(true), source_(source) {}
  int paint(DC* dc, BaseObject* row, int rowIndex, Rect const& cell) override;
  void printPaint(cairo_t*, BaseObject*, int, Rect const&) override {}
  // The marks' texts joined with ", ", none when all are empty.
  IWindow* tooltip(IWindow* owner, DC* dc, BaseObject* row, Point p, Rect const& cell) override;
  string text(BaseObject*) override { return string(); }
  // Mark by mark, by the marks' identity; a prefix orders first.
  bool less(BaseObject* a, BaseObject* b) override;
  IDependee* changeEvent() override;
  // The marks shown, by identity.
  bool lookKey(BaseObject* row, int, string& key) override;

 private:
  ref_ptr<IEnum> source_;
};

// A number and a bar of value / maximum of the space right of it.
class BarColumnValue final : public ColumnValue {
 public:
  static constexpr Color fillColor = Color::rgb(63, 186, 239);

  BarColumnValue(MemberAccess field, IConvertor* convertor, int addend, uint32_t maximum);
  int paint(DC* dc, BaseObject* row, int rowIndex, Rect const& cell) override;
  void printPaint(cairo_t*, BaseObject*, int, Rect const&) override {}
  IWindow* tooltip(IWindow* owner, DC* dc, BaseObject* row, Point p, Rect const& cell) override;
  string text(BaseObject* row) override;
  // The raw unsigned values, without the addend.
  bool less(BaseObject* a, BaseObject* b) override;
  IDependee* changeEvent() override;
  MemberAccess fieldAccess() override { return field_; }

  // The bar's width in an area of the given width: 64-bit arithmetic (a large area times a large
  // value overflowed 32 bits), the value held to the maximum, at least 2 pixels for a value that
  // is not 0, and no bar at all for a maximum of 0 (which used to divide by zero).
  [[nodiscard]] static int barWidth(int areaWidth, uint32_t raw, int addend, uint32_t maximum);

 private:
  MemberAccess field_;
  ref_ptr<Pen> pen_;
  ref_ptr<Brush> fill_;
  ref_ptr<IConvertor> convertor_;
  int addend_;
  uint32_t maximum_;
};

// The "#" column: the row's 1-based position in strict ordering, "..." otherwise.
class SortModeButton final : public ColumnValue {
 public:
  explicit SortModeButton(bool const* strictOrder) : ColumnValue(false), strictOrder_(strictOrder) {}
  int paint(DC* dc, BaseObject* row, int rowIndex, Rect const& cell) override;
  void printPaint(cairo_t*, BaseObject*, int, Rect const&) override {}
  IWindow* tooltip(IWindow* owner, DC* dc, BaseObject* row, Point p, Rect const& cell) override;
  string text(BaseObject*) override { return string(); }
  bool less(BaseObject* a, BaseObject* b) override { return a < b; }
  IDependee* changeEvent() override;
  bool lookKey(BaseObject*, int rowIndex, string& key) override;

 private:
  string label(int rowIndex) const;

  bool const* strictOrder_;
};

// The inner value, shown only in rows whose flag (a bool member) is set.
class GatedColumnValue final : public ColumnValue {
 public:
  GatedColumnValue(MemberAccess flag, IColumnValue* inner) : ColumnValue(true), flag_(flag), inner_(inner) {}
  int paint(DC* dc, BaseObject* row, int rowIndex, Rect const& cell) override;
  void printPaint(cairo_t* cr, BaseObject* row, int rowIndex, Rect const& cell) override;
  IWindow* tooltip(IWindow* owner, DC* dc, BaseObject* row, Point p, Rect const& cell) override;
  string text(BaseObject* row) override;
  // Rows without the flag order by identity, the others by the inner value.
  bool less(BaseObject* a, BaseObject* b) override;
  IDependee* changeEvent() override { return inner_->changeEvent(); }
  MemberAccess fieldAccess() override { return flag_; }

 private:
  bool gateOpen(BaseObject* row) const { return *static_cast<bool const*>(fieldOf(flag_, row)); }

  MemberAccess flag_;
  ref_ptr<IColumnValue> inner_;
};

// "first<separator>second", or the one text that is not empty.
class JoinedColumnValue final : public ColumnValue {
 public:
  JoinedColumnValue(IColumnValue* first, IColumnValue* second, string const& separator);
  string text(BaseObject* row) override;
  // The first value decides, ties go to the second.
  bool less(BaseObject* a, BaseObject* b) override;
  IDependee* changeEvent() override;
  MemberAccess fieldAccess() override { return first_->fieldAccess(); }
  bool lookKey(BaseObject* row, int, string& key) override;
  int paintLook(DC* dc, string const& key, BaseObject*, int, Rect const& cell) override {
    return paintText(dc, key, cell);
  }

 private:
  ref_ptr<IColumnValue> first_;
  ref_ptr<IColumnValue> second_;
  string separator_;
  ref_ptr<IDependee> changes_;
};
