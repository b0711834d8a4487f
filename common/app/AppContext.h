// AppContext: the client program's one process-wide context for what the network, object and
// file layers share: traffic statistics, the object filters' interning caches, the data
// directory, the temporary-file counter and the fallback SNMP profile. Building it builds the
// object type registry. Reached through the global `appContext`; event-loop thread only.
#pragma once

#include <cstdint>

#include "base/CacheBase.h"
#include "base/RefPtr.h"
#include "common/types/SnmpProfile.h"
#include "runtime/String.h"

class AppContext {
 public:
  // The traffic counters, by index.
  enum Counter : unsigned {
    bytesSent,
    bytesReceived,
    tcpConnections,
    tcpBytesSent,
    tcpBytesReceived,
    udpBytesSent,
    udpBytesReceived,
    udpDatagramsSent,
    udpDatagramsReceived,
    counterCount
  };
  // The object filters' kinds, one interning cache each.
  enum FilterKind : unsigned {
    filterNot,
    filterAnd,
    filterOr,
    filterRegex,
    filterEquals,
    filterContains,
    filterReference,
    filterAnyReference,
    filterKindCount
  };

  // Takes the rate time, makes the fallback SNMP profile, sets `appContext` and builds the type
  // registry (once per process; the descriptors outlive the context).
  AppContext();
  // Releases the SNMP profile, the data directory and the caches (last first); clears `appContext`.
  ~AppContext();
  AppContext(AppContext const&) = delete;
  AppContext& operator=(AppContext const&) = delete;

  // The shared I/O area: the 8192-byte read area, the 2-byte length slot and the 65535-byte
  // flatten area. The connections of the message library own it; this is the same memory.
  static unsigned char* ioArea();

  // The traffic total of one counter. The message library's connections add to the first five;
  // nothing in the client sends or receives UDP, so the last four stay 0.
  uint64_t total(unsigned counter) const;
  uint64_t previous(unsigned counter) const { return previous_[counter]; }
  // Bits per second over the interval of the last updateRates.
  uint64_t rate(unsigned counter) const { return rates_[counter]; }
  // Each rate becomes (total - previous) * 8000 / the milliseconds since the last update, the
  // totals become the previous block and the rate time now (microseconds). Nothing happens when
  // less than a millisecond has passed.
  void updateRates(uint64_t nowUs);
  uint64_t rateTime() const { return rateTimeUs_; }

  // The interning cache of one filter kind, made on first use (expiry 0) and destroyed with the
  // context. Key and Value are the filter kind's (a kind is always asked with the same pair).
  template <class Key, class Value>
  Cache<Key, Value>& filterCache(FilterKind kind) {
    if (!filterCaches_[kind])
      filterCaches_[kind] = new Cache<Key, Value>();
    return static_cast<Cache<Key, Value>&>(*filterCaches_[kind]);
  }
  bool hasFilterCache(FilterKind kind) const { return filterCaches_[kind] != nullptr; }

  // The program's data directory, empty until the file helpers fill it on first use.
  string dataDirectory;
  // Advanced by every temporary file name made.
  uint32_t tempFileCounter = 0;

  // The profile whose parameters SNMP requests take when no profile is chosen: every default
  // of "Snmp Profile", its community from the SNMP settings at the time the context was made.
  SnmpProfile* defaultSnmpProfile() const { return defaultSnmpProfile_.get(); }

 private:
  uint64_t previous_[counterCount] = {};
  uint64_t rates_[counterCount] = {};
  uint64_t rateTimeUs_ = 0;
  ref_ptr<CacheBase> filterCaches_[filterKindCount];
  ref_ptr<SnmpProfile> defaultSnmpProfile_;
};

extern AppContext* appContext;
