// What the convertors use of the client shell's program-wide context: the shared manufacturer
// name convertor that formatMacWithManufacturer asks. The shell installs its context right after
// the application context; FakeClientContext stands in for it where no shell runs.
#pragma once

#include "base/RefPtr.h"
#include "common/object/IConvertor.h"

class IClientContext {
 public:
  // The shared MacManufacturerNameConvertor, kept for the life of the context.
  virtual IConvertor* manufacturerNameConvertor() const = 0;

 protected:
  ~IClientContext() = default;
};

// The installed context, or null.
IClientContext* clientContext();
// Installs (or, with null, removes) the context; the caller keeps it alive meanwhile.
void setClientContext(IClientContext* context);

// Makes its manufacturer-name convertor and installs itself for its lifetime; the one it
// replaced comes back when it goes.
class FakeClientContext final : public IClientContext {
 public:
  FakeClientContext();
  ~FakeClientContext();
  FakeClientContext(FakeClientContext const&) = delete;
  FakeClientContext& operator=(FakeClientContext const&) = delete;
  IConvertor* manufacturerNameConvertor() const override { return names_.get(); }

 private:
  ref_ptr<IConvertor> names_;
  IClientContext* previous_;
};
