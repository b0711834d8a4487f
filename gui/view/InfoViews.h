// The factories of read-only views: info views over the common value types, optional info
// views that show nothing while the value is unset, and the indicator view. Each returns a new
// view (count 0) holding the convertor it makes; untyped variables say what they point to.
#pragma once

#include <cstdint>

#include "gui/view/IndicatorView.h"
#include "gui/view/InfoView.h"

class IEnum;
class Session;

[[nodiscard]] InfoView* createInfoView(string const& name, void const* variable, IConvertor* convertor,
                                       int width, int lines);
// The element view of read-only list views.
[[nodiscard]] InfoView* createInfoElementView(string const& name, void const* variable,
                                              IConvertor* convertor);
[[nodiscard]] InfoView* createTextInfoView(string const& name, string const* variable);
[[nodiscard]] InfoView* createIntegerInfoView(string const& name, uint32_t const* variable, int base);
[[nodiscard]] InfoView* createNumberInfoView(string const& name, uint64_t const* variable);
[[nodiscard]] InfoView* createSignedInfoView(string const& name, int32_t const* variable);
// The value in 1/divisor units.
[[nodiscard]] InfoView* createFixedPointInfoView(string const& name, uint32_t const* variable,
                                                 uint32_t divisor);
// The MAC convertor's byte vector.
[[nodiscard]] InfoView* createMacInfoView(string const& name, void const* variable);
[[nodiscard]] InfoView* createAddressInfoView(string const& name, uint32_t const* variable);
// Two u32: the address and the mask.
[[nodiscard]] InfoView* createNetworkInfoView(string const& name, void const* variable);
// The name of the entry whose id the variable holds.
[[nodiscard]] InfoView* createEnumInfoView(string const& name, uint32_t const* variable, IEnum* enumeration);
[[nodiscard]] InfoView* createTimeIntervalInfoView(string const& name, uint32_t const* variable,
                                                   uint32_t precision);
[[nodiscard]] InfoView* createTimeTicksInfoView(string const& name, uint32_t const* variable);
// A string of raw bytes shown as hex pairs.
[[nodiscard]] InfoView* createPhysAddressInfoView(string const& name, string const* variable);
// With the session's server settings; the text follows the clock.
[[nodiscard]] InfoView* createAgeInfoView(string const& name, uint32_t const* variable, Session* session);
[[nodiscard]] InfoView* createServerTimeInfoView(string const& name, uint32_t const* variable,
                                                 Session* session);

[[nodiscard]] InfoView* createOptionalInfoView(string const& name, void const* variable,
                                               IConvertor* convertor);
[[nodiscard]] InfoView* createOptionalIntegerInfoView(string const& name, uint32_t const* variable, int base);
[[nodiscard]] InfoView* createOptionalAddressInfoView(string const& name, uint32_t const* variable);
[[nodiscard]] InfoView* createOptionalMacInfoView(string const& name, void const* variable);
[[nodiscard]] InfoView* createOptionalAgeInfoView(string const& name, uint32_t const* variable,
                                                  Session* session);
[[nodiscard]] InfoView* createOptionalServerTimeInfoView(string const& name, uint32_t const* variable,
                                                         Session* session);

[[nodiscard]] IndicatorView* createIndicatorView(string const& name, bool const* variable);
