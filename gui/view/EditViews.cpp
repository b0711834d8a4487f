// The edit view factories: each binds a convertor kind to an edit view of a fitting width.
#include "gui/view/EditViews.h"

#include "common/convert/AddressConvertors.h"
#include "common/convert/NumberConvertors.h"
#include "common/convert/TimeConvertors.h"
#include "common/object/TextConvertors.h"

namespace {

// The common case: one line, the text shown and the default font. The view's ref_ptr takes hold of
// the convertor, so a factory can pass a newly made one straight in and it lives as long as the
// view.
EditView* plainEditView(string const& name, void* variable, IConvertor* convertor, int width = 0) {
  return new EditView(name, variable, convertor, width, 1, 0, false, nullptr);
}

}  // namespace

// The password character is fixed at 0 here; only createPasswordView masks its text.
EditView* createEditView(string const& name, void* variable, IConvertor* convertor, int width, int lines,
                         bool noWantReturn, Font* font) {
  return new EditView(name, variable, convertor, width, lines, 0, noWantReturn, font);
}

EditView* createConvertorEditView(string const& name, void* variable, IConvertor* convertor) {
  return plainEditView(name, variable, convertor);
}

// The typed parameter is the last check the compiler makes on the variable: from here on it is an
// untyped pointer, so its type must be the one the convertor stores.
EditView* createTextView(string const& name, string* variable, uint32_t minLength, uint32_t maxLength) {
  return plainEditView(name, variable, newTextConvertor(minLength, maxLength));
}

// Built directly, since plainEditView passes no password character. The length limits are 0 and
// the largest u32, so an empty password is accepted.
EditView* createPasswordView(string const& name, string* variable) {
  return new EditView(name, variable, newTextConvertor(0, 0xFFFFFFFF), 0, 1, '*', false, nullptr);
}

// The limits act through the convertor: while the user types, the view asks it to correct a
// refused number, but leaves an emptied field empty.
EditView* createIntegerView(string const& name, uint32_t* variable, int base, uint32_t min, uint32_t max) {
  return plainEditView(name, variable, newIntegerConvertor(base, min, max, 0xFFFFFFFF));
}

EditView* createNumberView(string const& name, uint64_t* variable) {
  return plainEditView(name, variable, newU64Convertor());
}

EditView* createIntRangeView(string const& name, int32_t* variable, int32_t min, int32_t max) {
  return plainEditView(name, variable, newIntRangeConvertor(min, max, 0x7FFFFFFF));
}

// The pointer must lead to both values side by side; the address of a single u32 would let the
// convertor reach past it.
EditView* createNetworkView(string const& name, void* variable, bool allowZero, bool exact) {
  return plainEditView(name, variable, newNetworkAddressConvertor(allowZero, exact));
}

EditView* createRangeView(string const& name, void* variable, int base, uint32_t min, uint32_t max) {
  return plainEditView(name, variable, newRangeConvertor(base, min, max));
}

EditView* createAddressRangeView(string const& name, void* variable, bool allowZero, bool exact) {
  return plainEditView(name, variable, newAddressRangeConvertor(allowZero, exact), 10);
}

EditView* createMacView(string const& name, void* variable) {
  return plainEditView(name, variable, newMacAddressConvertor(), 8);
}

// The precision comes first here but last in the convertor's arguments. All three are u32, so the
// compiler would not notice a swap.
EditView* createTimeIntervalView(string const& name, uint32_t* variable, uint32_t precision, uint32_t min,
                                 uint32_t max) {
  return plainEditView(name, variable, newTimeIntervalConvertor(min, max, precision));
}

EditView* createRegexpView(string const& name, string* variable) {
  return plainEditView(name, variable, newRegExpConvertor());
}

EditView* createEmailView(string const& name, string* variable) {
  return plainEditView(name, variable, newEmailConvertor());
}

EditView* createDnsNameView(string const& name, string* variable) {
  return plainEditView(name, variable, newDnsNameConvertor());
}

EditView* createEscapedTextView(string const& name, string* variable) {
  return plainEditView(name, variable, newEscapeStringConvertor());
}

// Needs its own class rather than plainEditView, because the address field comes from the
// createEdit override, which createWidget calls.
EditView* createAddressView(string const& name, uint32_t* variable, bool allowZero) {
  return new AddressEditView(name, variable, newIpAddressConvertor(allowZero));
}
