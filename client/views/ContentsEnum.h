// The enumeration of every collection the table of contents lists and a panel element can show:
// the root list's collections, the panels, the network maps and the charts, each shown when its
// element type is listed, hung under its kind's list and drawn with its kind's icon.
#pragma once

#include <cstdint>

#include "common/object/IEnum.h"
#include "runtime/String.h"

class Session;

// A new enumeration (count 0) over the session's collections; the empty enumeration without a
// root list.
[[nodiscard]] IEnum* createContentsEnum(Session* session);

// The program image a row of the element type is drawn with: "Log Entry" 2047, "File" 2046,
// "Service" 2049, any other 2116.
uint32_t contentsIconId(string const& elementType);
// Whether the table of contents lists the collection: never the lists of map elements, chart
// lines and panel elements (ids 74, 75, 77), else exactly when its element type is listed.
[[nodiscard]] bool isContentsRow(BaseObject const* collection);
