// ClientDevice: the class of the client's "Device" mirror. The stored password is write-only: after
// every read the password copy holds a placeholder, which the password field of the device dialog
// shows; a password goes out only when the user typed a new one over the placeholder.
#pragma once

#include <cstdint>

#include "common/object/ArrayEnum.h"
#include "common/types/Device.h"

class ClientDevice : public Device {
 public:
  // What the password copy holds while the user has not typed a password.
  static constexpr char const passwordPlaceholder[] = "sgcvm-mxnhhimx";

  ClientDevice() { passwordCopy = string(passwordPlaceholder); }

  // Reads as a Device, then puts the placeholder into the password copy.
  void readFields(ob::message const& msg, uint32_t mask) override;
  // A typed password (a copy other than the placeholder) becomes `pwd` and the copy reads the
  // placeholder again; then writes as a Device.
  void writeFields(ob::message& msg, uint32_t mask) const override;
  // The status mark first, then the base's marks.
  void getFlagMarks(vector<FlagLetter*>& marks) const override;
  // No icon of its own.
  uintptr_t getIcon() const override { return 0; }
};

// The device status names, 0 to 4: "unknown", "up", "partially down", "down", "acked"; null
// ends the table.
extern MapEntry const deviceStatusNames[];
