// The info view factories: each binds a convertor kind to an info view of a fitting width.
#include "gui/view/InfoViews.h"

#include "common/convert/AddressConvertors.h"
#include "common/convert/EnumConvertors.h"
#include "common/convert/NumberConvertors.h"
#include "common/convert/TimeConvertors.h"
#include "common/object/TextConvertors.h"
#include "common/session/Session.h"
#include "common/snmp/SnmpConvertors.h"
#include "common/types/Config.h"

namespace {

// Passes 0 lines, so the views built here show a label and not an edit. The convertor comes in as
// a raw pointer fresh from its factory; the view's ref_ptr takes the reference that keeps it.
InfoView* infoView(string const& name, void const* variable, IConvertor* convertor, int width = 0) {
  return new InfoView(name, variable, convertor, width, 0);
}

// Turns the session's configuration into the settings interface the time convertors take. The
// session is dereferenced at once, so it must not be null; the view itself keeps no pointer to it.
IServerSettings* settingsOf(Session* session) {
  return session->getConfig();
}

}  // namespace

// The one factory here that lets the caller choose the line count: 0 or 1 gives the label, 2 or
// more the read-only edit.
InfoView* createInfoView(string const& name, void const* variable, IConvertor* convertor, int width,
                         int lines) {
  return new InfoView(name, variable, convertor, width, lines);
}

InfoView* createInfoElementView(string const& name, void const* variable, IConvertor* convertor) {
  return infoView(name, variable, convertor);
}

InfoView* createTextInfoView(string const& name, string const* variable) {
  return infoView(name, variable, newTextConvertor(0, 0xFFFFFFFF));
}

InfoView* createIntegerInfoView(string const& name, uint32_t const* variable, int base) {
  return infoView(name, variable, newIntegerConvertor(base, 0, 0xFFFFFFFF, 0xFFFFFFFF));
}

// The view stores the variable as void const*, so nothing checks later that it fits the convertor.
// The typed parameter is what ties a 64-bit variable to the 64-bit convertor; keep the two in
// step.
InfoView* createNumberInfoView(string const& name, uint64_t const* variable) {
  return infoView(name, variable, newU64Convertor());
}

// The first two arguments span the whole int32_t range, negative numbers included.
InfoView* createSignedInfoView(string const& name, int32_t const* variable) {
  return infoView(name, variable, newIntRangeConvertor(INT32_MIN, INT32_MAX, INT32_MAX));
}

// With a divisor of 10, a stored 125 stands for 12.5.
InfoView* createFixedPointInfoView(string const& name, uint32_t const* variable, uint32_t divisor) {
  return infoView(name, variable, newFixedPointConvertor(divisor));
}

InfoView* createMacInfoView(string const& name, void const* variable) {
  return infoView(name, variable, newMacAddressConvertor());
}

// The width is fixed at 8 here, while the optional address view always has width 0 and is sized
// from its text.
InfoView* createAddressInfoView(string const& name, uint32_t const* variable) {
  return infoView(name, variable, newIpAddressConvertor(true), 8);
}

InfoView* createNetworkInfoView(string const& name, void const* variable) {
  return infoView(name, variable, newNetworkAddressConvertor(true, true));
}

InfoView* createEnumInfoView(string const& name, uint32_t const* variable, IEnum* enumeration) {
  return infoView(name, variable, newSelectionConvertor(enumeration));
}

InfoView* createTimeIntervalInfoView(string const& name, uint32_t const* variable, uint32_t precision) {
  return infoView(name, variable, newTimeIntervalConvertor(0, 0xFFFFFFFF, precision), 11);
}

InfoView* createTimeTicksInfoView(string const& name, uint32_t const* variable) {
  return infoView(name, variable, newTimeTicksConvertor());
}

InfoView* createPhysAddressInfoView(string const& name, string const* variable) {
  return infoView(name, variable, newPhysAddrConvertor());
}

// The text changes as time passes, without the variable changing: the convertor's change event
// makes the view load again. The fixed width of 11 means the label is not sized from that changing
// text.
InfoView* createAgeInfoView(string const& name, uint32_t const* variable, Session* session) {
  return infoView(name, variable, newAgeConvertor(settingsOf(session)), 11);
}

InfoView* createServerTimeInfoView(string const& name, uint32_t const* variable, Session* session) {
  return infoView(name, variable, newServerDateConvertor(settingsOf(session), false), 11);
}

// The result is handed out as an InfoView, but load() is virtual, so the handling of unset values
// is kept. What counts as unset is decided by the convertor's isSet(), not by the view.
InfoView* createOptionalInfoView(string const& name, void const* variable, IConvertor* convertor) {
  return new OptionalInfoView(name, variable, convertor);
}

InfoView* createOptionalIntegerInfoView(string const& name, uint32_t const* variable, int base) {
  return new OptionalInfoView(name, variable, newIntegerConvertor(base, 0, 0xFFFFFFFF, 0xFFFFFFFF));
}

InfoView* createOptionalAddressInfoView(string const& name, uint32_t const* variable) {
  return new OptionalInfoView(name, variable, newIpAddressConvertor(true));
}

InfoView* createOptionalMacInfoView(string const& name, void const* variable) {
  return new OptionalInfoView(name, variable, newMacAddressConvertor());
}

// Uses the same convertor as createAgeInfoView, but the optional view takes no width, so its label
// is sized from the text instead of being 11 wide.
InfoView* createOptionalAgeInfoView(string const& name, uint32_t const* variable, Session* session) {
  return new OptionalInfoView(name, variable, newAgeConvertor(settingsOf(session)));
}

InfoView* createOptionalServerTimeInfoView(string const& name, uint32_t const* variable, Session* session) {
  return new OptionalInfoView(name, variable, newServerDateConvertor(settingsOf(session), false));
}

// There is no convertor here and so no change event to follow: a new value of the flag shows only
// after the next load().
IndicatorView* createIndicatorView(string const& name, bool const* variable) {
  return new IndicatorView(name, variable);
}
