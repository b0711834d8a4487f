// The remote installation mode, from the banner to the server's TERM (see RemoteInstall.h).
#include "installer/remote/RemoteInstall.h"

#include "base/Version.h"
#include "installer/remote/FileTransfer.h"
#include "installer/remote/OfferText.h"
#include "installer/util/FdIo.h"

#include <errno.h>
#include <sys/select.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace installer {

const char* const discoveryLine2 = "installer";
const char* const discoveryLine3 = programVersion;

namespace {

constexpr uint64_t strtTimeout = 1000000;
constexpr unsigned strtTries = 5;
constexpr unsigned blockRead = 4096;
constexpr unsigned nameLimit = 31;

void hostPrint(IRemoteHost& host, const char* format, ...) __attribute__((format(printf, 2, 3)));
void hostPrint(IRemoteHost& host, const char* format, ...) {
  char line[1024];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  host.print(line);
}

void printMac(IRemoteHost& host, const char* format, const unsigned char* mac) {
  char text[18];
  snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4],
           mac[5]);
  hostPrint(host, format, text);
}

// Puts a fresh transfer on the session's active interface in place of the previous one.
FileTransfer& newTransfer(RemoteSession& session) {
  delete session.transfer;
  session.transfer = new FileTransfer;
  session.transfer->interface = session.activeInterface();
  session.transfer->link = &session.link;
  return *session.transfer;
}

// The medium's label: only its ASCII letters, digits and punctuation; "Velkaris" when none.
void diskLabel(IRemoteHost& host, char (&label)[64]) {
  char raw[64] = {};
  host.readDiskLabel(raw, sizeof raw);
  unsigned kept = 0;
  for (unsigned i = 0; i < sizeof raw && raw[i]; ++i) {
    if (raw[i] > ' ' && raw[i] < 0x7f)
      label[kept++] = raw[i];
  }
  label[kept] = 0;
  if (!kept)
    snprintf(label, sizeof label, "%s", "Velkaris");
}

void fetchDrivers(RemoteSession& session, const char* release) {
  RemoteFrame request;
  RemoteFrame answer;
  for (;;) {
    clearFrame(request);
    int n = snprintf(request.text(), REMOTE_PAYLOAD_MAX, "%s\n%s", "DRVR", release);
    unsigned length = n < 0 ? 0 : unsigned(n) + 1;  // the NUL is sent too
    (void)broadcastFrame(session, request,
                         uint16_t(length > REMOTE_PAYLOAD_MAX ? REMOTE_PAYLOAD_MAX : length));
    if (receiveFrame(session, answer, "OFDR"))
      return;
  }
}

// Copies the current file into a new file of the system; false after the failure line.
bool writeScript(RemoteSession& session, IRemoteHost& host, const char* target) {
  host.print("Writing configuration...\n");
  int fd = host.createFile(target);
  if (fd < 0) {
    host.print("\nFATAL ERROR: couldn't make a file\n");
    return false;
  }
  char buffer[blockRead];
  for (;;) {
    int n = readRemoteData(*session.transfer, buffer, sizeof buffer);
    if (n < 0) {
      ::close(fd);
      host.print("\nFATAL ERROR: bad network connection\n");
      return false;
    }
    if (n == 0)
      break;
    if (!writeAll(fd, buffer, size_t(n))) {
      int error = errno;
      ::close(fd);
      hostPrint(host, "\nFATAL ERROR: installation failed: %s\n", strerror(error));
      return false;
    }
  }
  ::close(fd);
  return true;
}

// WTRM once built, sent every second until the server's TERM or a key on the console.
void waitForTerm(RemoteSession& session, IRemoteHost& host) {
  NetInterface& interface = *session.activeInterface();
  RemoteFrame wtrm;
  clearFrame(wtrm);
  memcpy(wtrm.text(), "WTRM", 4);
  buildFrame(session.link, wtrm, 4);
  RemoteFrame answer;
  int console = host.consoleInput();
  for (;;) {
    (void)sendDatagram(interface, wtrm, REMOTE_HEADER_SIZE + 4);
    timeval left{1, 0};
    for (;;) {
      fd_set ready;
      FD_ZERO(&ready);
      FD_SET(interface.socket, &ready);
      if (console >= 0)
        FD_SET(console, &ready);
      int top = console > interface.socket ? console : interface.socket;
      int n = select(top + 1, &ready, nullptr, nullptr, &left);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        break;  // the second is over, or the wait failed: send again
      if (console >= 0 && FD_ISSET(console, &ready))
        return;  // the key stays unread
      int got = receiveDatagram(interface, answer);
      if (got < 0)
        break;
      if (acceptFrame(session.link, answer, got) && answer.startsWith("TERM"))
        return;
    }
  }
}

bool runRemoteInstall(InstallContext& context, IRemoteHost& host, RemoteSession& session) {
  host.printBanner(context);
  session.interfaces = openNetInterfaces(session.procNetDev);
  if (session.interfaces.size() == 0) {
    host.print("\nFATAL ERROR: no network card found\n");
    return false;
  }
  host.print("\n");
  for (NetInterface* interface : session.interfaces)
    printMac(host, "mac-address: %s\n", interface->mac);
  host.print("\nWaiting for drivers...\n");

  char release[65] = {};
  host.kernelRelease(release, sizeof release);
  fetchDrivers(session, release);
  if (retrieveFileHeader(newTransfer(session)) != FileHeader::file) {
    host.print("\nFATAL ERROR: could not retrieve disk drivers\n");
    return false;
  }
  host.print("Retrieving drivers...\n");
  if (installRemotePackage(context, session, host, false, false) != ChildOutcome::installed)
    return false;

  host.print("Loading drivers\n");
  host.loadDrivers();
  if (!host.findHarddrive(context))
    return false;
  char label[64];
  diskLabel(host, label);
  hostPrint(host, "disk label: %s\n\n", label);

  host.print("\nWaiting for installation server...\n");
  char offer[offerLineMax + 1] = {};
  bool keep = false;
  discoverServer(session, discoveryLine2, discoveryLine3, label, offer, keep);
  printMac(host, "Found server at %s\n\n", session.link.peerMac);

  if (!host.prepareDisk(context, keep))
    return false;
  host.print("\n");
  RemoteFrame strt;
  clearFrame(strt);
  memcpy(strt.text(), "STRT", 4);
  buildFrame(session.link, strt, 4);
  RemoteFrame answer;
  if (sendWithRetry(*session.activeInterface(), session.link, strt, answer, strtTimeout, strtTries) < 0) {
    host.print("\nFATAL ERROR: server refused to install\n");
    return false;
  }

  bool scriptArrived = false;
  string skipped;  // the names of the streams the install check refused
  unsigned installed = 0;
  for (;;) {
    FileTransfer& transfer = newTransfer(session);
    FileHeader header = retrieveFileHeader(transfer);
    if (header == FileHeader::noAnswer) {
      // A server that stops answering in the middle of the list must not look like a complete
      // installation.
      host.print("\nFATAL ERROR: bad network connection\n");
      return false;
    }
    if (header == FileHeader::malformed) {
      // A FILE header whose size or lines cannot be read is no end of the list: taking it as
      // one reported a complete installation without the files after it, and wrote the reset
      // mark that empties the configuration at the first boot.
      host.print("\nFATAL ERROR: bad file header from the server\n");
      return false;
    }
    if (header != FileHeader::file)
      break;
    transfer.name[nameLimit] = 0;
    size_t length = strlen(transfer.name);
    if (length > 4 && strcmp(transfer.name + length - 4, ".scr") == 0) {
      // The name becomes a path on the new system: a name with "/" or a dot directory would
      // place the script anywhere, for instance where the system runs it at boot.
      if (!isPlainFileName(transfer.name)) {
        host.print("\nFATAL ERROR: couldn't make a file\n");
        return false;
      }
      // The name was cut to nameLimit above, so "/flash/" and the name always fit the target;
      // the precision says so to the compiler as well.
      char target[80];
      static_assert(sizeof "/flash/" + nameLimit <= sizeof target, "a script's path must never be cut");
      if (transfer.fileSize == 0)
        snprintf(target, sizeof target, "%s", "/empty");
      else
        snprintf(target, sizeof target, "/flash/%.*s", int(nameLimit), transfer.name);
      if (!writeScript(session, host, target))
        return false;
      scriptArrived = true;
    } else {
      const ChildOutcome outcome = installRemotePackage(context, session, host, true, true);
      if (outcome == ChildOutcome::failed)
        return false;
      if (outcome == ChildOutcome::installed) {
        ++installed;
      } else {
        if (!skipped.empty())
          skipped += ", ";
        skipped += transfer.name;
      }
    }
  }
  if (!skipped.empty()) {
    hostPrint(host, "\nNot installed (refused by the install check): %s\n", skipped.c_str());
    if (installed == 0) {
      host.print("\nFATAL ERROR: no package could be installed\n");
      return false;
    }
  }

  if (!scriptArrived && !keep) {
    static const char reset[] = ". /oblu/lib/reset/reset";
    int fd = host.createFile("/flash/rw/RESET");
    if (fd >= 0) {
      (void)writeAll(fd, reset, sizeof reset - 1);
      ::close(fd);
    }
  }
  host.postInstall(context);
  host.setInstallFinished();
  host.print("\nSoftware installed.\nPress ENTER to reboot\n");
  waitForTerm(session, host);
  return true;
}

}  // namespace

bool isPlainFileName(const char* name) {
  return name[0] && strchr(name, '/') == nullptr && strcmp(name, ".") != 0 && strcmp(name, "..") != 0;
}

ChildOutcome installRemotePackage(InstallContext& context, RemoteSession& session, IRemoteHost& host,
                                  bool image, bool progress) {
  if (!host.startInstallChild(context.previousPackageStates, image, !progress)) {
    host.print("\nFATAL ERROR: couldn't start install\n");
    return ChildOutcome::failed;
  }
  char buffer[blockRead];
  bool childReads = true;
  ChildOutcome early = ChildOutcome::failed;  // of a child that stopped reading
  for (;;) {
    int n = readRemoteData(*session.transfer, buffer, sizeof buffer);
    if (n < 0) {
      host.print("\nFATAL ERROR: bad network connection\n");
      if (childReads)
        (void)host.waitInstallChild();
      return ChildOutcome::failed;
    }
    if (n == 0)
      break;
    if (childReads && !host.writeInstallChild(buffer, size_t(n))) {
      // The child ended early: it refused the package, or failed and said why (a failure used
      // to end here without a FATAL line). A refused package's rest is still asked for, so
      // that the next request is for the next header.
      host.print("\n");
      childReads = false;
      early = host.waitInstallChild();
      if (early == ChildOutcome::failed) {
        host.print("\nFATAL ERROR: package installation failed\n");
        return ChildOutcome::failed;
      }
    }
  }
  if (!childReads)
    return early;
  // A child that could not install its package (a refused signature, a full disk) fails the
  // installation instead of letting it end as "Software installed.".
  const ChildOutcome outcome = host.waitInstallChild();
  if (outcome == ChildOutcome::failed)
    host.print("\nFATAL ERROR: package installation failed\n");
  return outcome;
}

bool remoteInstall(InstallContext& context, IRemoteHost& host, RemoteSession& session) {
  bool done = runRemoteInstall(context, host, session);
  releaseSession(session);
  return done;
}

bool remoteInstall(InstallContext& context) {
  RemoteSession session;
  return remoteInstall(context, defaultRemoteHost(), session);
}

}  // namespace installer
