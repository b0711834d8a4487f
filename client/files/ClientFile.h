// ClientFile: the client's stored file, whose icon is the picture of its type (none for the types
// without one). Answers the "File" descriptor.
#pragma once

#include <cstdint>

#include "common/object/gen/TypeClasses.h"

class ClientFile final : public File {
 public:
  ClientFile() = default;

  uintptr_t getIcon() const override;
};
