// The number convertor kinds: integers in a base with limits and a default, signed ranges, 64-bit
// numbers, packed versions, fixed point, metric suffixes, reals, display kinds for bit rates,
// byte sizes and grouped decimals, ranges and lists of numbers and ranges. Every maker returns a
// new convertor with count 0.
#pragma once

#include <cstdint>

#include "common/object/IConvertor.h"

// u32. defaultValue 0xFFFFFFFF means min.
IConvertor* newIntegerConvertor(int base, uint32_t min, uint32_t max, uint32_t defaultValue);
// i32. defaultValue INT_MAX means min.
IConvertor* newIntRangeConvertor(int32_t min, int32_t max, int32_t defaultValue);
IConvertor* newU64Convertor();
IConvertor* newVersionConvertor();
// u32 read as i32, in 1/divisor units.
IConvertor* newFixedPointConvertor(uint32_t divisor);
IConvertor* newRealConvertor();
IConvertor* newRealNumberConvertor();
IConvertor* newScaledRealConvertor();
IConvertor* newGroupedDecimalConvertor();
IConvertor* newGroupedDecimal64Convertor();
IConvertor* newBitrateConvertor();
IConvertor* newBitrate64Convertor();
IConvertor* newByteSizeConvertor();
IConvertor* newByteSize64Convertor();
// Two u32: first, last.
IConvertor* newRangeConvertor(int base, uint32_t min, uint32_t max);
// vector<uint32_t>.
IConvertor* newNumberListConvertor(uint32_t minCount, uint32_t maxCount, int base, uint32_t min,
                                   uint32_t max);
// vector<uint32_t> read as i32; min and max are signed.
IConvertor* newIntListConvertor(uint32_t minCount, uint32_t maxCount, int base, int32_t min, int32_t max);
// vector<uint32_t> of (first, last) pairs; display-only.
IConvertor* newRangeListConvertor(int base);

// u32 with k/M suffixes; the bandwidth test also asks it for chart scales.
class MetricNumberConvertor final : public Convertor {
 public:
  MetricNumberConvertor(uint32_t min, uint32_t max) : min_(min), max_(max) {}
  string toString(void const* value) const override;
  void fromString(void* value, string const& text) const override;
  bool isValid(string const& text) const override;
  bool isSet(void const* value) const override;
  void setDefault(void* value) const override;
  string typeName() const override;
  bool compare(void const* a, void const* b) const override;
  // The next of 1000, 1000000, 1000000000 at or above the value, else 0xFFFFFFFF.
  virtual uint32_t scaleCeiling(uint32_t value) const;
  // "1k", "1M", "1G" or "10G" for the same steps.
  virtual string scaleLabel(uint32_t value) const;

 private:
  uint32_t min_;
  uint32_t max_;
};

IConvertor* newMetricNumberConvertor(uint32_t min, uint32_t max);
