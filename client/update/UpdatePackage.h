// Checking a downloaded client package before anything of it is used. The package is a gzip tar
// archive with a detached signature (SHA-256 with RSA over the whole archive file, as
// `openssl dgst -sha256 -sign` makes it) that must verify against the public key of the
// settings before the archive is opened at all. Inside, "MANIFEST" lists the files to install
// as `sha256sum` lines; each listed file must be a plain file whose hash matches, "zorv" must be
// among them, and no name may leave the installation or touch its "data", "new" or "old"
// folders. Only the listed files are installed later. A "VERSION <version>" line of the
// MANIFEST names the version the package was made for: the signature covers it, and a package
// is taken only for the version asked for (a genuine older package replayed in place of a newer
// one would otherwise install silently, and the next login would update again).
#pragma once

#include <cstdint>

#include "runtime/String.h"
#include "runtime/Vector.h"

// The name of the marker the downloader writes into the staging folder once the package passed
// every check; the hand-over runs only where it finds it.
inline constexpr char const updateMarkerName[] = ".update-ready";
inline constexpr char const manifestName[] = "MANIFEST";
// The program file every package must hold.
inline constexpr char const programFileName[] = "zorv";

// True when the signature file signs the archive file under the PEM public key (RSA) at keyPath;
// false with the reason in error.
[[nodiscard]] bool verifyPackageSignature(string const& archive, string const& signature,
                                          string const& keyPath, string& error);

struct ManifestEntry {
  string hash;  // 64 lower-case hexadecimal digits
  string name;  // relative path, '/' separated
};

// The entries of a manifest's text, and its version (empty when it names none); false with the
// reason (and the line) for the first line that is neither "<64 hex digits> <space or
// '*'><name>" with an acceptable name nor "VERSION <version>" (once), for a name listed twice, or
// for a manifest without the program file.
[[nodiscard]] bool parseManifest(string const& text, vector<ManifestEntry>& entries, string& error,
                                 string* version = nullptr);
// Whether a name may be installed: relative, no empty, "." or ".." component, no control
// characters or backslashes, not the manifest itself, and not inside "data", "new" or "old".
bool isInstallableName(string const& name);

// SHA-256 of a file in lower-case hexadecimal; false when it cannot be read.
[[nodiscard]] bool fileSha256(string const& path, string& hex);

// Reads dir's MANIFEST and checks every listed file under dir (a plain file, not a link, with
// the listed hash); false with the reason.
[[nodiscard]] bool checkManifest(string const& dir, vector<ManifestEntry>& entries, string& error,
                                 string* version = nullptr);

// The whole check of a downloaded package in the staging folder dir (ending in '/'): the
// signature of archive first, then the archive unpacked into dir, then the manifest, whose
// version must be `version` (the one asked for). On success the program file is made
// executable and the marker written; on failure nothing is marked and error says why.
[[nodiscard]] bool preparePackage(string const& dir, string const& archive, string const& signature,
                                  string const& keyPath, string const& version, string& error);
