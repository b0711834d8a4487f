// The manufacturer convertor kinds: the manufacturer's name of a MAC or link-layer address (by
// its first three bytes), and addresses shown with the name in front when the server's setting
// asks for it. Makers return count 0.
#pragma once

#include "common/convert/ServerSettings.h"
#include "common/object/IConvertor.h"

// A string of raw bytes: the name for exactly six bytes, else empty. Display-only.
IConvertor* newManufacturerConvertor();
// A byte vector: the name for exactly six bytes, else "unknown". Display-only.
IConvertor* newMacManufacturerNameConvertor();
// A byte vector: with the setting on, formatMacWithManufacturer, else the plain MAC text.
IConvertor* newMacManufacturerConvertor(IServerSettings* config);
// A string of raw bytes: with the setting on, the name and the bytes from the fourth on.
IConvertor* newPhysAddrManufacturerConvertor(IServerSettings* config);

// The name of the manufacturer (blanks removed, at most 10 characters) and the last three bytes,
// "Name:44:55:66"; the plain MAC text when there is no name. Reads the client context's shared
// name convertor (the table itself when no context is installed).
string formatMacWithManufacturer(unsigned char const* bytes, unsigned length);
