// The fixed name tables: manufacturers by the first three bytes of a MAC address (generated at
// build time from the IEEE registry), services by TCP/UDP port, IP protocols by number and
// Ethernet frame types. Each is an array of {id, name} ending with a null name; ids are unique
// and, except in the frame-type table, ascending.
#pragma once

#include <cstdint>

#include "common/object/ArrayEnum.h"
#include "common/object/IEnum.h"

using NameEntry = MapEntry;

NameEntry const* manufacturerTable();
unsigned manufacturerTableSize();
NameEntry const* serviceTable();
NameEntry const* ipProtocolTable();
NameEntry const* ethertypeTable();

// Entries before the end mark.
unsigned tableSize(NameEntry const* table);

// The name of the entry with this id, or null. Binary search in ascending tables.
char const* findName(NameEntry const* table, uint32_t id);
char const* findName(NameEntry const* table, unsigned size, uint32_t id);
char const* manufacturerName(uint32_t oui);
char const* serviceName(uint32_t port);
char const* ipProtocolName(uint32_t protocol);
// Linear: the frame-type table is not ordered.
char const* ethertypeName(uint32_t type);

// The tables as enumerations (an entry's id is the table id, its name the table name), made on
// first use and kept in the enumeration cache; callers do not release them.
IEnum* getManufacturerNames();
IEnum* getServiceNames();
IEnum* getIpProtocolNames();
IEnum* getEthertypeNames();

// The manufacturer key of a link-layer address: its first three bytes, byte 0 highest.
inline uint32_t ouiOf(unsigned char const* bytes) {
  return uint32_t(bytes[0]) << 16 | uint32_t(bytes[1]) << 8 | bytes[2];
}
