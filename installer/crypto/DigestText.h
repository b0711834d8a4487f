// A finished digest as a byte string.
#pragma once

#include "installer/crypto/ByteSink.h"
#include "runtime/String.h"

// Finishes the sink and answers its digestSize() raw bytes.
string digestToString(ByteSink& digest);
