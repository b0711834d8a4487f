// The check an SVG picture from a server passes before it reaches the renderer. Its bytes are
// limited, but a small document can still ask for unbounded drawing work (a <use> that repeats
// a group that repeats the next, each over a blurred shape: 1 KB that keeps the GUI thread
// drawing for minutes), and the renderer cannot be stopped once it draws. So the document is
// read first and its work counted: the elements drawn once every <use> and url(#...) reference
// is expanded, and the filters applied among them. A document over the budget is refused and
// shows as a missing picture.
#pragma once

#include <cstdint>

#include "runtime/String.h"
#include "runtime/Vector.h"

namespace svg_budget {

// Elements drawn after every reference is expanded.
inline constexpr uint64_t maxDrawnElements = 50000;
// Filter effects applied after every reference is expanded; each may cost a pass over its
// whole region.
inline constexpr uint64_t maxFilters = 64;
// Nesting of elements in the document.
inline constexpr uint32_t maxDepth = 256;

}  // namespace svg_budget

// Whether the document (plain SVG text) keeps within the budget; why not in `why` otherwise.
// A document that does not parse, declares entities or refers in a cycle is refused too.
[[nodiscard]] bool svgWithinBudget(vector<uint8_t> const& document, string& why);

// gzip-compressed SVG (.svgz) inflated into `out`; false (and why) when it does not inflate or
// would be larger than `limit` bytes, which is checked as it inflates.
[[nodiscard]] bool inflateSvgz(vector<uint8_t> const& compressed, uint64_t limit, vector<uint8_t>& out,
                               string& why);
