// The time convertor kinds: intervals in units of a second, absolute UTC times, times shown in
// the server's time zone, and ages that tick once a second while anyone listens. Values are u32;
// makers return count 0.
#pragma once

#include <cstdint>

#include "common/convert/ServerSettings.h"
#include "common/object/IConvertor.h"

IConvertor* newTimeIntervalConvertor(uint32_t min, uint32_t max, uint32_t unitsPerSecond);
IConvertor* newTimeInterval64Convertor(uint32_t min, uint32_t max, uint32_t unitsPerSecond);
IConvertor* newDateConvertor();
// config must not be null; the convertor keeps a reference.
IConvertor* newServerDateConvertor(IServerSettings* config, bool absolute);
// config may be null: the local clock is then "now".
IConvertor* newAgeConvertor(IServerSettings* config);
