// The client's device: the password placeholder and the status marks.
#include "client/device/ClientDevice.h"

#include "client/views/StatusMarks.h"

MapEntry const deviceStatusNames[] = {{0, "unknown"}, {1, "up"},    {2, "partially down"},
                                      {3, "down"},    {4, "acked"}, {0, nullptr}};

void ClientDevice::readFields(ob::message const& msg, uint32_t mask) {
  Device::readFields(msg, mask);
  passwordCopy = string(passwordPlaceholder);
}

void ClientDevice::writeFields(ob::message& msg, uint32_t mask) const {
  if (passwordCopy != passwordPlaceholder) {
    // The write is where a typed password is taken over: the object is the caller's copy.
    auto* self = const_cast<ClientDevice*>(this);
    self->pwd = passwordCopy;
    self->passwordCopy = string(passwordPlaceholder);
  }
  Device::writeFields(msg, mask);
}

void ClientDevice::getFlagMarks(vector<FlagLetter*>& marks) const {
  static constexpr StatusMark byStatus[] = {StatusMark::Unknown, StatusMark::Up, StatusMark::PartiallyDown,
                                            StatusMark::Down, StatusMark::Acknowledged};
  marks.push_back(statusFlag(status < 5 ? byStatus[status] : StatusMark::Unknown));
  Device::getFlagMarks(marks);
}
