// AddressNameLookup: the shared part of the three address name kinds: the cache of answers by
// address, the questions still out and the change event. A kind supplies the question.
#pragma once

#include <cstdint>

#include "base/Dependee.h"
#include "base/RefPtr.h"
#include "common/object/IConvertor.h"
#include "common/session/Session.h"
#include "runtime/Map.h"
#include "runtime/String.h"

class AddressNameLookup : public Convertor {
 public:
  AddressNameLookup(Session* session, uint32_t agentId);

  // The cached answer; for a new address the question goes out first (the text is then empty).
  string toString(void const* value) const override;
  bool isValid(string const& text) const override { return true; }
  bool isSet(void const* value) const override { return *static_cast<uint32_t const*>(value) != 0; }
  void setDefault(void* value) const override { *static_cast<uint32_t*>(value) = 0; }
  IDependee* changeEvent() const override { return changes_.get(); }

  // Whether the address was asked (or answered); for tests.
  bool known(uint32_t address) const { return names_.get(address) != nullptr; }
  // Questions still without an answer.
  unsigned pendingCount() const { return pending_.size(); }

 protected:
  ~AddressNameLookup() override;

  // What a question came to.
  enum class Asked {
    sent,      // a request is out: its handle is kept until the answer
    answered,  // nothing to ask (the answer is the empty text for good)
    notNow,    // nothing could be sent (no connection): ask again at the next text
  };
  // Sends the question about address; a request handle goes into request.
  virtual Asked ask(uint32_t address, ref_ptr<IBase>& request) = 0;

  // Stores an answer, without firing.
  void store(uint32_t address, string const& text) const;
  // The question about address is over: its handle goes.
  void finish(uint32_t address) const;
  // A further request for the question about address (one that waited for something first).
  void keep(uint32_t address, ref_ptr<IBase> request) const;
  // Tells the listeners that texts changed. Last thing an answer does: a listener may drop the
  // convertor.
  void fire() const { changes_->fire(nullptr); }

  ref_ptr<Session> session_;
  uint32_t agentId_;

 private:
  ref_ptr<Dependee> changes_;
  mutable map<uint32_t, string> names_;
  mutable map<uint32_t, ref_ptr<IBase>> pending_;
};
