// The resolver behind the asynchronous name lookups, replaceable in tests so that lookups
// neither touch the network nor depend on timing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct LookupAnswer {
  std::string name;                      // canonical name
  std::vector<std::uint32_t> addresses;  // IPv4, network byte order
};

// Forward (`reverse` false: `query` is a host name) or reverse (`query` holds the 4 address
// bytes) lookup; answers 0 or a WSA lookup error number. Runs on a helper thread.
using NameResolver = std::function<int(const std::string& query, bool reverse, LookupAnswer& answer)>;

// Null restores the system resolver (getaddrinfo/getnameinfo).
void setNameResolver(NameResolver resolver);
// Blocks until no lookup thread is running (tests and shutdown).
void waitForNameLookups();

}  // namespace platform
