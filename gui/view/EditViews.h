// The factories of edit views over the common value types. Each returns a new view (count 0)
// holding the convertor it makes. Variables are of the type the convertor stores and outlive
// the view; where that is more than one plain value the pointer is untyped and the comment says
// what it points to.
#pragma once

#include <cstdint>

#include "gui/view/EditView.h"

[[nodiscard]] EditView* createEditView(string const& name, void* variable, IConvertor* convertor, int width,
                                       int lines, bool noWantReturn, Font* font);
// The element view of list views.
[[nodiscard]] EditView* createConvertorEditView(string const& name, void* variable, IConvertor* convertor);
[[nodiscard]] EditView* createTextView(string const& name, string* variable, uint32_t minLength,
                                       uint32_t maxLength);
// Shows "*" for each character.
[[nodiscard]] EditView* createPasswordView(string const& name, string* variable);
[[nodiscard]] EditView* createIntegerView(string const& name, uint32_t* variable, int base, uint32_t min,
                                          uint32_t max);
[[nodiscard]] EditView* createNumberView(string const& name, uint64_t* variable);
[[nodiscard]] EditView* createIntRangeView(string const& name, int32_t* variable, int32_t min, int32_t max);
// Two u32: the address and the mask.
[[nodiscard]] EditView* createNetworkView(string const& name, void* variable, bool allowZero, bool exact);
// Two u32: the first and the last value.
[[nodiscard]] EditView* createRangeView(string const& name, void* variable, int base, uint32_t min,
                                        uint32_t max);
// Two u32: the first and the last address.
[[nodiscard]] EditView* createAddressRangeView(string const& name, void* variable, bool allowZero,
                                               bool exact);
// The MAC convertor's byte vector.
[[nodiscard]] EditView* createMacView(string const& name, void* variable);
[[nodiscard]] EditView* createTimeIntervalView(string const& name, uint32_t* variable, uint32_t precision,
                                               uint32_t min, uint32_t max);
// The pattern as its escaped text; refused unless it compiles.
[[nodiscard]] EditView* createRegexpView(string const& name, string* variable);
[[nodiscard]] EditView* createEmailView(string const& name, string* variable);
[[nodiscard]] EditView* createDnsNameView(string const& name, string* variable);
[[nodiscard]] EditView* createEscapedTextView(string const& name, string* variable);
// An address field with host-name lookup over an IPv4 address (network byte order).
[[nodiscard]] EditView* createAddressView(string const& name, uint32_t* variable, bool allowZero);
