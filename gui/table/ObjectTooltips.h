// The tooltips that describe what lies behind a cell of an object column: the device, the
// addresses, the MAC address. The object views build them and register them at start-up, so the
// table never includes their headers; while a kind has none registered (or its function answers
// null) the cell shows the column's default text tooltip.
#pragma once

#include <cstdint>

class IWindow;
class Session;

enum class ObjectTooltipKind : uint32_t { none, device, ipAddress, ipList, macAddress, physAddress, count };

// Called with the owner window, the field's storage and the session; a tooltip window (counted
// for the caller) or null.
using ObjectTooltipFunction = IWindow* (*)(IWindow* owner, void const* field, Session* session);

// Replaces the kind's function; null removes it.
void registerObjectTooltip(ObjectTooltipKind kind, ObjectTooltipFunction function);
ObjectTooltipFunction objectTooltip(ObjectTooltipKind kind);
