// Modular arithmetic contexts for BigNum: residues live in a context's representation (plain
// values, or Montgomery form) and modExp works through the context's virtual operations.
#pragma once

#include "installer/crypto/BigNum.h"

class ModContext;

// A value in a context's representation.
struct Residue {
  BigNum value;
  const ModContext* context = nullptr;
};

class ModContext {
 public:
  // The modulus is borrowed and must outlive the context.
  explicit ModContext(const BigNum& modulus) : modulus_(&modulus) {}

  // Brings a product back into residue form.
  virtual void reduce(BigNum& value) const = 0;
  virtual void multiply(BigNum& out, const BigNum& a, const BigNum& b) const;
  // value * k, then the modulus subtracted while the value is not below it.
  virtual void multiplySmall(BigNum& value, uint32_t k) const;
  virtual void square(BigNum& out, const BigNum& a) const;
  virtual ~ModContext() = default;
  virtual Residue toResidue(const BigNum& value) const = 0;
  virtual Residue residueOf(const BigNum& value) const = 0;
  virtual BigNum fromResidue(Residue&& residue) const = 0;

  const BigNum& modulus() const { return *modulus_; }

 protected:
  const BigNum* modulus_;
};

// Products stay plain products: with this context modExp computes an ordinary power.
class PlainModContext : public ModContext {
 public:
  using ModContext::ModContext;
  void reduce(BigNum&) const override {}
  // Plain products: no modulus to subtract (subtracting one from a large value one step at a
  // time would never end).
  void multiplySmall(BigNum& value, uint32_t k) const override;
  Residue toResidue(const BigNum& value) const override { return {value, this}; }
  Residue residueOf(const BigNum& value) const override { return {value, this}; }
  BigNum fromResidue(Residue&& residue) const override;
};

// Montgomery representation x * R mod m with R = 2^(32 * limbs of m); needs an odd modulus.
class MontgomeryContext : public ModContext {
 public:
  explicit MontgomeryContext(const BigNum& modulus);

  // False for an even modulus (or one below 3), where Montgomery form does not exist.
  bool valid() const { return valid_; }
  uint32_t nPrime() const { return nPrime_; }
  const BigNum& rModM() const { return rModM_; }

  void reduce(BigNum& value) const override;
  Residue toResidue(const BigNum& value) const override;
  Residue residueOf(const BigNum& value) const override { return toResidue(value); }
  BigNum fromResidue(Residue&& residue) const override;

 private:
  bool valid_ = false;
  uint32_t nPrime_ = 0;
  BigNum rModM_;
};

// The window width modExp uses for an exponent of the given bit length.
unsigned modExpWindow(unsigned exponentBits);
// base^exponent in the context (mod its modulus for a Montgomery context). The base must be
// below the modulus for a Montgomery context.
BigNum modExp(const BigNum& base, const BigNum& exponent, const ModContext& context);

// The module's shared objects: the value one and a plain context over it.
const BigNum& bigNumOne();
const PlainModContext& plainModContext();
