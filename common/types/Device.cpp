// The device's read: the password copy goes no further than the message.
#include "common/types/Device.h"

void Device::readFields(ob::message const& msg, uint32_t mask) {
  DeviceFields::readFields(msg, mask);
  passwordCopy = string();
}
