// Modular power over fixed arrays of 64-bit limbs with a fused Montgomery product: the fast path
// modExp takes for odd moduli of up to 4096 bits.
#pragma once

#include "installer/crypto/BigNum.h"

// Largest modulus (in 64-bit limbs) the fixed-array path takes; larger ones use the general path.
constexpr unsigned kMontgomeryMaxLimbs = 64;

// base^exponent mod modulus for an odd modulus >= 3 of at most kMontgomeryMaxLimbs limbs and a
// base below it. False (out untouched) when the modulus does not qualify.
[[nodiscard]] bool montgomeryPower(BigNum& out, const BigNum& base, const BigNum& exponent,
                                   const BigNum& modulus);

// For tests: false makes the power take the portable rows even where the processor has ADX, so
// that both forms can be checked on one machine; true (the default) uses ADX where present.
void montgomeryAllowAdx(bool allowed);
