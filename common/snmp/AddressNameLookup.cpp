// The answer cache of the address name kinds.
#include "common/snmp/AddressNameLookup.h"

#include <utility>

AddressNameLookup::AddressNameLookup(Session* session, uint32_t agentId)
    : session_(session), agentId_(agentId), changes_(new Dependee) {}

AddressNameLookup::~AddressNameLookup() {
  // The handles go first: a reply still out is withdrawn before the cache it would fill.
  map<uint32_t, ref_ptr<IBase>> pending;
  pending.swap(pending_);
}

string AddressNameLookup::toString(void const* value) const {
  uint32_t address = *static_cast<uint32_t const*>(value);
  if (string const* name = names_.get(address))
    return *name;
  // Entered before the question goes, so that it is asked once only.
  names_[address] = string();
  ref_ptr<IBase> request;
  switch (const_cast<AddressNameLookup*>(this)->ask(address, request)) {
    case Asked::sent:
      if (request)
        pending_[address] = std::move(request);
      break;
    case Asked::answered:
      break;
    case Asked::notNow:
      names_.erase(address);
      break;
  }
  return string();
}

void AddressNameLookup::store(uint32_t address, string const& text) const {
  names_[address] = text;
}

void AddressNameLookup::finish(uint32_t address) const {
  // The handle may be the one whose callback runs now; its messenger holds it meanwhile.
  pending_.erase(address);
}

void AddressNameLookup::keep(uint32_t address, ref_ptr<IBase> request) const {
  pending_[address] = std::move(request);
}
