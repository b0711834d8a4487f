// Reading a package's descriptive parts: readPackageHeader from a reader standing on a header
// part, and loadPackageFile for a package file on disk (descriptions for the menu; it does not
// check the signature).
#pragma once

#include "installer/package/Package.h"
#include "installer/package/PackageReader.h"

// The reader must stand on a type 1 or 18 part. Takes the optional parts strictly in the order
// 24, 16, 2, 23, 3, 19, 17 (a part out of that order is not taken), then notes a type 21 part
// (the reader stays on it). False on a short header or a list that cannot be read whole.
[[nodiscard]] bool readPackageHeader(Package& package, PackageReader& reader);

// Reads the current part as an entry list (depends, provides, conflicts, bundle members); false
// when the list cannot be read whole.
[[nodiscard]] bool readEntryListPart(vector<PackageEntry>& out, PackageReader& reader);

// False when the file cannot be opened, its size differs from its header's, its header or a
// bundle member cannot be read, or a bundle has no member; `why` (optional) says which.
[[nodiscard]] bool loadPackageFile(PackageFile& package, const char* path, const char** why = nullptr);
