// The address convertor kinds: MAC addresses (byte vectors), IPv4 addresses, netmasks, networks
// and ranges (u32 in network byte order), an address with a port, IPv6 addresses (addr6) and
// free-length link-layer addresses (a string of raw bytes). Makers return count 0.
#pragma once

#include "common/object/IConvertor.h"

IConvertor* newMacAddressConvertor();
IConvertor* newIpAddressConvertor(bool allowZero);
IConvertor* newNetmaskConvertor(bool allowZero);
// Two u32: address, mask.
IConvertor* newNetworkAddressConvertor(bool allowZero, bool exact);
// Two u32: first, last.
IConvertor* newAddressRangeConvertor(bool allowZero, bool exact);
// Two u32: address, port (host order); display-only.
IConvertor* newAddressPortConvertor();
IConvertor* newIpv6AddressConvertor();
// A string of raw bytes as hex pairs.
IConvertor* newPhysAddrConvertor();
