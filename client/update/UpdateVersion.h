// The version texts an update is fetched by: the server reports its version at login, and the
// client package of that version is requested by it. The text goes into a request line, so only
// digits and dots are accepted (a server could otherwise put line ends or path segments there).
#pragma once

#include <cstdint>

#include "runtime/String.h"

// The version of this program.
inline constexpr char const programVersion[] = "6.43";

// One or more decimal numbers (each at most 9 digits) separated by single dots; at most 32
// characters.
bool isValidVersionText(string const& text);
// <0, 0, >0 as a is older than, equal to or newer than b, number by number ("6.9" < "6.10";
// a missing number counts 0). Both must be valid version texts.
int compareVersions(string const& a, string const& b);

// "/qendrova/" V "/zorv-" V ".tgz": the package of version V on the update server.
string updatePackagePath(string const& version);
// The HTTP/1.1 GET of path from host, CR LF line ends, no body.
string updateRequestText(string const& path, string const& host);
