// DeferredPositions: a batch of window moves applied together (BeginDeferWindowPos,
// DeferWindowPos, EndDeferWindowPos), handed to Window::setRect by layouts. A batch without a
// handle is still valid: moves through it happen at once.
#pragma once

#include "base/RefCounted.h"
#include "platform/Win32.h"

class DeferredPositions : public RefCounted {
 public:
  explicit DeferredPositions(HDWP handle) : handle_(handle) {}
  DeferredPositions(const DeferredPositions&) = delete;
  DeferredPositions& operator=(const DeferredPositions&) = delete;
  virtual HDWP getHandle() const { return handle_; }
  virtual void setHandle(HDWP handle);
  // Applies the pending moves and begins a new batch.
  virtual void restart();

 protected:
  // Applies the pending moves.
  ~DeferredPositions() override;

 private:
  void apply();

  HDWP handle_;
};

// Whether the batch is one a DeferredPositions holds and has not applied yet.
[[nodiscard]] bool isPendingBatch(HDWP handle);

// A new batch (count 0) with room for 10 windows; its handle is null when the system refused.
[[nodiscard]] DeferredPositions* createDeferredPositions();
