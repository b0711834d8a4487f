// The text of a bandwidth test's transmit speed (u32 bit/s): "unlimited" for 0, else the number
// with "M" for whole millions or "k" for whole thousands; typed text is a number with an optional
// k/K (thousands) or m/M (millions) suffix. A speed beyond 32 bits is refused, never wrapped.
#pragma once

#include <cstdint>

#include "common/object/IConvertor.h"

[[nodiscard]] IConvertor* newTxSpeedConvertor();
// The parse on its own: false for text that is no speed or exceeds 4294967295.
[[nodiscard]] bool parseTxSpeed(string const& text, uint32_t* speed);
