// The remote installation against the test installation server (tools/installserver), each in
// its own network namespace joined by a veth pair: discovery, the whole flow with a recording
// host, lost and forged answers, a server stalled for seconds, the offer's rules, the end of the
// list and the last wait.
#include "installer/remote/RemoteInstall.h"

#include "RemoteNetns.h"
#include "ShellQuote.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <net/if.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace installer;
using remotetest::ServerNamespace;
using remotetest::Traffic;

namespace {

const char* const serverMac = "02:00:00:00:00:01";

// What the flow did with the rest of the installer.
class RecordingHost : public IRemoteHost {
 public:
  struct Child {
    bool image = false;
    bool quiet = false;
    std::string bytes;
  };

  explicit RecordingHost(std::string root) : root_(std::move(root)) {
    mkdir((root_ + "/flash").c_str(), 0755);
    mkdir((root_ + "/flash/rw").c_str(), 0755);
  }

  void print(const char* text) override { console += text; }
  void printBanner(InstallContext&) override { console += "[banner]\n"; }
  void kernelRelease(char* out, size_t size) override { snprintf(out, size, "6.1.0-test"); }
  void loadDrivers() override { console += "[drivers]\n"; }
  bool findHarddrive(InstallContext&) override { return true; }
  void readDiskLabel(char* out, size_t size) override { snprintf(out, size, "%s", label.c_str()); }
  bool prepareDisk(InstallContext&, bool k) override {
    prepared = true;
    keep = k;
    return true;
  }
  bool startInstallChild(const PackageStateSet&, bool image, bool quiet) override {
    children.push_back({image, quiet, {}});
    return true;
  }
  bool writeInstallChild(const char* data, size_t size) override {
    Child& child = children.back();
    // A child that ends early takes its first piece, then no more (its pipe is closed).
    if (stopsReading.count(children.size() - 1) && !child.bytes.empty())
      return false;
    child.bytes.append(data, size);
    return true;
  }
  ChildOutcome waitInstallChild() override {
    ++waits;
    auto it = outcomes.find(children.size() - 1);
    return it == outcomes.end() ? ChildOutcome::installed : it->second;
  }
  void postInstall(InstallContext&) override { console += "[post-install]\n"; }
  void setInstallFinished() override { finished = true; }
  int createFile(const char* path) override {
    return open((root_ + path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  int consoleInput() override { return input; }

  std::string file(const char* path) const {
    std::ifstream in(root_ + path, std::ios::binary);
    if (!in)
      return "<missing>";
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string console;
  std::string label = "lab el\x01!";
  std::vector<Child> children;
  std::map<size_t, ChildOutcome> outcomes;  // by child, 0 the driver package; else installed
  std::set<size_t> stopsReading;            // children whose pipe closes after the first piece
  unsigned waits = 0;
  bool prepared = false;
  bool keep = true;
  bool finished = false;
  int input = -1;

 private:
  std::string root_;
};

class RemoteProtocol : public ::testing::Test {
 protected:
  // Starts the server with the fault options: false when the test cannot go on (skipped where
  // namespaces are refused, failed otherwise).
  bool serve(std::vector<std::string> options) {
    start(std::move(options));
    return ready;
  }
  void start(std::vector<std::string> options) {
    std::string why;
    options.insert(options.end(), {"--mac", serverMac});
    remotetest::ServerNamespace::Start result = server.start(options, why);
    ready = result == remotetest::ServerNamespace::started;
    if (result == remotetest::ServerNamespace::refused)
      GTEST_SKIP() << why;
    if (!ready)
      ADD_FAILURE() << why;
  }
  std::string file(const std::string& name, const std::string& data) {
    server.writeFile(name, data);
    return name + "=" + server.path(name);
  }
  std::vector<Traffic> received(const char* tag) {
    std::vector<Traffic> out;
    for (const Traffic& t : server.traffic()) {
      if (t.dir == "in" && t.tag == tag)
        out.push_back(t);
    }
    return out;
  }

  ServerNamespace server;
  bool ready = false;
  InstallContext context;
  RemoteSession session;
};

std::string pattern(size_t n, unsigned salt) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i)
    s[i] = char((i * 7 + salt + i / 251) & 0xFF);
  return s;
}

// Stretches every wait of the exchange for a test whose server answers in the end: a machine
// busy with other work may stall the server for seconds, which is no lost answer.
struct StretchedWaits {
  explicit StretchedWaits(unsigned scale) { remoteWaitScale = scale; }
  ~StretchedWaits() { remoteWaitScale = 1; }
};

// Console lines in order (each must follow the previous one).
void expectInOrder(const std::string& console, const std::vector<std::string>& lines) {
  size_t at = 0;
  for (const std::string& line : lines) {
    size_t found = console.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n--- console:\n"
                                        << console;
    at = found + line.size();
  }
}

TEST_F(RemoteProtocol, WholeInstallationWithLostAndForgedAnswers) {
  StretchedWaits stretch(10);
  std::string driver = pattern(5000, 1), package = pattern(9000, 2), dotScr = pattern(10, 3);
  std::string script = "echo configured\n";
  if (!serve({"--driver",       file("drivers.pkg", driver),
              "--file",         file("base.pkg", package),
              "--file",         file("setup.scr", script),
              "--file",         file("empty.scr", ""),
              "--file",         file(".scr", dotScr),
              "--keep-no-eol",  "--rogue",
              "--drop",         "3,4",
              "--wrong-seq",    "12",
              "--wrong-sender", "14",
              "--unaddressed",  "16"}))
    return;
  RecordingHost host(server.dir);
  ASSERT_TRUE(remoteInstall(context, host, session)) << host.console;

  expectInOrder(
      host.console,
      {"[banner]\n", "\nmac-address: ", "\n\nWaiting for drivers...\n", "Retrieving drivers...\n",
       "Loading drivers\n", "[drivers]\n", "disk label: label!\n\n", "\nWaiting for installation server...\n",
       std::string("Found server at ") + serverMac + "\n\n", "Writing configuration...\n",
       "Writing configuration...\n", "[post-install]\n", "\nSoftware installed.\nPress ENTER to reboot\n"});
  ASSERT_EQ(host.children.size(), 3u);
  EXPECT_EQ(host.children[0].bytes, driver);
  EXPECT_FALSE(host.children[0].image);
  EXPECT_TRUE(host.children[0].quiet);
  EXPECT_EQ(host.children[1].bytes, package);
  EXPECT_TRUE(host.children[1].image);
  EXPECT_FALSE(host.children[1].quiet);
  EXPECT_EQ(host.children[2].bytes, dotScr) << "a file named exactly .scr is a package";
  EXPECT_EQ(host.file("/flash/setup.scr"), script);
  EXPECT_EQ(host.file("/empty"), "") << "a script of size 0 goes to /empty";
  EXPECT_EQ(host.file("/flash/empty.scr"), "<missing>");
  EXPECT_EQ(host.file("/flash/rw/RESET"), "<missing>") << "a script arrived";
  EXPECT_FALSE(host.keep) << "keep without its line end";
  EXPECT_TRUE(host.finished);

  // Broadcasts carry sequence 1, acknowledgement 0 and no receiver; DRVR and DSCV their texts.
  for (const char* tag : {"DRVR", "DSCV"}) {
    for (const Traffic& t : received(tag)) {
      EXPECT_EQ(t.seq, 1) << tag;
      EXPECT_EQ(t.ack, 0) << tag;
      EXPECT_EQ(t.dst, "00:00:00:00:00:00") << tag;
    }
  }
  ASSERT_FALSE(received("DSCV").empty());
  EXPECT_EQ(received("DSCV")[0].len, long(strlen("DSCV\ninstaller\n6.43\nlabel!\ni386\n0.0\n") + 1));
  EXPECT_EQ(received("DRVR")[0].len, long(strlen("DRVR\n6.1.0-test") + 1));
  // The first request after an offer is numbered 1 and acknowledges 1.
  ASSERT_FALSE(received("YACK").empty());
  EXPECT_EQ(received("YACK")[0].seq, 1);
  EXPECT_EQ(received("YACK")[0].ack, 1);
  // Every request is the previous one again or the next; lost and forged answers cost repeats.
  std::vector<Traffic> all = server.traffic();
  std::string installer = received("DRVR")[0].src;
  long last = 0;
  unsigned repeats = 0;
  for (const Traffic& t : all) {
    if (t.dir != "in" || t.src != installer || t.dst == "00:00:00:00:00:00")
      continue;
    if (t.tag == "YACK" && t.seq == 1) {
      last = 1;
      continue;
    }
    if (t.tag == "RETR" && t.seq == 1) {
      last = 1;  // the driver session
      continue;
    }
    EXPECT_TRUE(t.seq == last || t.seq == last + 1) << t.tag << " " << t.seq << " after " << last;
    repeats += t.seq == last;
    last = t.seq;
  }
  EXPECT_GE(repeats, 4u);
  EXPECT_EQ(received("WTRM").size(), 1u);
  EXPECT_EQ(all.back().tag, "TERM");
}

// The server stops for seven seconds in the middle of the drivers, as a machine busy with other
// work can stall it: with the waits stretched the installation goes on once it answers again.
// At the protocol's own waits (300 tries of 20 ms) the request gave up, and the run failed with
// "could not retrieve disk drivers".
TEST_F(RemoteProtocol, AServerStalledByABusyMachineIsWaitedFor) {
  StretchedWaits stretch(10);
  std::string driver = pattern(20000, 5), package = pattern(3000, 6);
  // Small blocks: the drivers take over a thousand requests, and the stall comes among them.
  if (!serve({"--driver", file("drivers.pkg", driver), "--file", file("base.pkg", package), "--block-size",
              "16"}))
    return;
  RecordingHost host(server.dir);
  std::atomic<bool> over{false};
  std::thread staller([&] {
    for (int i = 0; i < 3000 && !over && received("RETR").empty(); ++i)
      usleep(10000);
    kill(server.pid(), SIGSTOP);
    for (int i = 0; i < 700 && !over; ++i)
      usleep(10000);
    kill(server.pid(), SIGCONT);
  });
  bool installed = remoteInstall(context, host, session);
  over = true;
  staller.join();
  ASSERT_TRUE(installed) << host.console;
  ASSERT_EQ(host.children.size(), 2u);
  EXPECT_EQ(host.children[0].bytes, driver);
  EXPECT_EQ(host.children[1].bytes, package);
}

TEST_F(RemoteProtocol, NoScriptAndNoKeepLeavesTheResetMark) {
  if (!serve({"--driver", file("d.pkg", "D"), "--file", file("p.pkg", "P")}))
    return;
  RecordingHost host(server.dir);
  ASSERT_TRUE(remoteInstall(context, host, session)) << host.console;
  EXPECT_EQ(host.file("/flash/rw/RESET"), ". /oblu/lib/reset/reset");
  EXPECT_FALSE(host.keep);
}

TEST_F(RemoteProtocol, KeepWithoutScriptWritesNoResetMark) {
  if (!serve({"--driver", file("d.pkg", "D"), "--file", file("p.pkg", "P"), "--keep"}))
    return;
  RecordingHost host(server.dir);
  ASSERT_TRUE(remoteInstall(context, host, session)) << host.console;
  EXPECT_EQ(host.file("/flash/rw/RESET"), "<missing>");
  EXPECT_TRUE(host.keep);
}

TEST_F(RemoteProtocol, UnansweredYackGoesBackToDiscovery) {
  if (!serve({"--driver", file("d.pkg", "D"), "--ignore", "YACK:5"}))
    return;
  session.interfaces = openNetInterfaces();
  ASSERT_EQ(session.interfaces.size(), 1u);
  char offer[513];
  bool keep = true;
  discoverServer(session, "a", "b", "label", offer, keep);
  EXPECT_STREQ(offer, "test installation");
  EXPECT_FALSE(keep);
  std::vector<Traffic> yacks = received("YACK");
  ASSERT_EQ(yacks.size(), 6u);
  for (const Traffic& t : yacks)
    EXPECT_EQ(t.seq, 1) << "every try and the new session's YACK are numbered 1";
  // Discovery, five unanswered tries, discovery again, the new session. A discovery round that
  // runs out on a slow machine broadcasts once more, so each discovery may repeat.
  std::string order;
  for (const Traffic& t : server.traffic()) {
    if (t.dir == "in" && (t.tag == "DSCV" || t.tag == "YACK"))
      order += t.tag[0];
  }
  EXPECT_TRUE(std::regex_match(order, std::regex("D+Y{5}D+Y"))) << order;
  releaseSession(session);
}

TEST_F(RemoteProtocol, LongOfferIsIgnoredWithoutANewBroadcast) {
  if (!serve({"--long-offer", "--keep"}))
    return;
  session.interfaces = openNetInterfaces();
  char offer[513];
  bool keep = false;
  discoverServer(session, "a", "b", "label", offer, keep);
  EXPECT_STREQ(offer, "test installation");
  EXPECT_TRUE(keep);
  EXPECT_EQ(received("DSCV").size(), 1u);
  releaseSession(session);
}

TEST_F(RemoteProtocol, DiscoveryIgnoresUnaddressedAndOtherAnswers) {
  // Transmission 1 is the first OFDR, sent without a receiver; the installer must broadcast
  // again and take the second one.
  if (!serve({"--driver", file("d.pkg", "D"), "--unaddressed", "1"}))
    return;
  session.interfaces = openNetInterfaces();
  RemoteFrame request, answer;
  bool found = false;
  for (int round = 0; round < 5 && !found; ++round) {
    clearFrame(request);
    memcpy(request.text(), "DRVR\n6.1", 9);
    ASSERT_TRUE(broadcastFrame(session, request, 9));
    // An OFFR is not what was asked for: tags must match.
    found = receiveFrame(session, answer, "OFDR");
  }
  ASSERT_TRUE(found);
  EXPECT_EQ(received("DRVR").size(), 2u);
  EXPECT_EQ(session.link.seq, 0u);
  EXPECT_EQ(session.link.lastReceived, 1u);
  EXPECT_EQ(session.active, 0);
  releaseSession(session);
}

TEST_F(RemoteProtocol, ServerFallingSilentInTheFileListFails) {
  // d.pkg takes transmissions 1 (OFDR) to 4 (its empty block); then OFFR, YACK, STRT, and p.pkg's
  // header, block and empty block (10): the request for the next header meets silence.
  if (!serve({"--driver", file("d.pkg", "D"), "--file", file("p.pkg", "P"), "--file", file("q.pkg", "Q"),
              "--silent-after", "10"}))
    return;
  RecordingHost host(server.dir);
  EXPECT_FALSE(remoteInstall(context, host, session));
  EXPECT_NE(host.console.find("\nFATAL ERROR: bad network connection\n"), std::string::npos) << host.console;
  EXPECT_EQ(host.console.find("Software installed."), std::string::npos);
}

TEST_F(RemoteProtocol, ScriptNameThatIsAPathFailsTheInstallation) {
  server.writeFile("s", "reboot\n");
  if (!serve({"--driver", file("d.pkg", "D"), "--file", "rw/autorun.scr=" + server.path("s")}))
    return;
  RecordingHost host(server.dir);
  EXPECT_FALSE(remoteInstall(context, host, session));
  EXPECT_NE(host.console.find("\nFATAL ERROR: couldn't make a file\n"), std::string::npos) << host.console;
  EXPECT_EQ(host.file("/flash/rw/autorun.scr"), "<missing>");
}

TEST_F(RemoteProtocol, FailedPackageChildFailsTheInstallation) {
  if (!serve({"--driver", file("d.pkg", "D"), "--file", file("p.pkg", "tampered")}))
    return;
  RecordingHost host(server.dir);
  host.outcomes[1] = ChildOutcome::failed;
  EXPECT_FALSE(remoteInstall(context, host, session));
  EXPECT_NE(host.console.find("FATAL ERROR: package installation failed"), std::string::npos);
  EXPECT_EQ(host.console.find("Software installed."), std::string::npos);
}

// A driver package whose child ends early (a broken stream, a write error) used to end the
// installation with no FATAL line at all; one that reads everything but fails gets one too.
TEST_F(RemoteProtocol, FailedDriverPackageAlwaysGivesItsFatalLine) {
  for (bool early : {true, false}) {
    SCOPED_TRACE(early ? "child ends early" : "child reads everything");
    ServerNamespace own;
    std::string why;
    own.writeFile("d.pkg", pattern(20000, 4));
    if (own.start({"--driver", "d.pkg=" + own.path("d.pkg"), "--mac", serverMac}, why) !=
        ServerNamespace::started) {
      GTEST_SKIP() << why;
    }
    RecordingHost host(own.dir);
    host.outcomes[0] = ChildOutcome::failed;
    if (early)
      host.stopsReading.insert(0);
    RemoteSession fresh;
    EXPECT_FALSE(remoteInstall(context, host, fresh));
    EXPECT_NE(host.console.find("\nFATAL ERROR: package installation failed\n"), std::string::npos)
        << host.console;
    EXPECT_EQ(host.waits, 1u) << "the child is waited for once";
    EXPECT_EQ(host.console.find("Loading drivers"), std::string::npos);
  }
}

// A stream the install check refused is skipped and named; the rest of it is still fetched, so
// the next file arrives whole, and the installation completes.
TEST_F(RemoteProtocol, RefusedStreamIsSkippedAndNamed) {
  std::string first = pattern(3000, 5), refused = pattern(30000, 6), last = pattern(7000, 7);
  if (!serve({"--driver", file("d.pkg", "D"), "--file", file("base.pkg", first), "--file",
              file("nodeps.pkg", refused), "--file", file("extra.pkg", last)}))
    return;
  RecordingHost host(server.dir);
  host.outcomes[2] = ChildOutcome::refused;
  host.stopsReading.insert(2);
  ASSERT_TRUE(remoteInstall(context, host, session)) << host.console;
  ASSERT_EQ(host.children.size(), 4u);
  EXPECT_EQ(host.children[1].bytes, first);
  EXPECT_EQ(host.children[3].bytes, last);
  expectInOrder(host.console, {"Not installed (refused by the install check): nodeps.pkg\n",
                               "[post-install]\n", "Software installed."});
  EXPECT_EQ(host.console.find("FATAL"), std::string::npos) << host.console;
}

TEST_F(RemoteProtocol, OnlyRefusedStreamsFailTheInstallation) {
  if (!serve({"--driver", file("d.pkg", "D"), "--file", file("p.pkg", "P")}))
    return;
  RecordingHost host(server.dir);
  host.outcomes[1] = ChildOutcome::refused;
  EXPECT_FALSE(remoteInstall(context, host, session));
  EXPECT_NE(host.console.find("\nFATAL ERROR: no package could be installed\n"), std::string::npos)
      << host.console;
  EXPECT_EQ(host.file("/flash/rw/RESET"), "<missing>");
}

// A FILE header whose size or lines cannot be read is no end of the list: it used to end it
// quietly, report a complete installation without the files after it and write the reset mark.
TEST_F(RemoteProtocol, MalformedFileHeaderFailsBeforeAnythingClaimsSuccess) {
  const char* const headers[] = {
      "FILE\\np.pkg\\n12x4\\n",                  // a bad size
      "FILE\\np.pkg\\n99999999999999999999\\n",  // one that does not fit
      "FILE\\np.pkg\\n-5\\n",                    // negative
      "FILE\\np.pkg",                            // no line end after the name
  };
  for (const char* header : headers) {
    SCOPED_TRACE(header);
    ServerNamespace own;
    std::string why;
    own.writeFile("d.pkg", "D");
    own.writeFile("p.pkg", "P");
    own.writeFile("q.pkg", "Q");
    if (own.start(
            {"--driver", "d.pkg=" + own.path("d.pkg"), "--file", "p.pkg=" + own.path("p.pkg"), "--file",
             "q.pkg=" + own.path("q.pkg"), "--header", std::string("p.pkg=") + header, "--mac", serverMac},
            why) != ServerNamespace::started) {
      GTEST_SKIP() << why;
    }
    RecordingHost host(own.dir);
    RemoteSession fresh;
    EXPECT_FALSE(remoteInstall(context, host, fresh));
    EXPECT_NE(host.console.find("\nFATAL ERROR: bad file header from the server\n"), std::string::npos)
        << host.console;
    EXPECT_EQ(host.console.find("Software installed."), std::string::npos);
    EXPECT_EQ(host.file("/flash/rw/RESET"), "<missing>");
    EXPECT_EQ(host.children.size(), 1u) << "only the driver package was installed";
  }
}

TEST_F(RemoteProtocol, WtrmIsRepeatedUntilAKey) {
  if (!serve({"--driver", file("d.pkg", "D"), "--file", file("s.scr", "x"), "--ignore", "WTRM"}))
    return;
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  RecordingHost host(server.dir);
  host.input = keys[0];
  std::atomic<bool> done{false};
  // The key comes once the server has seen the same WTRM twice.
  std::thread typist([&] {
    while (!done) {
      if (received("WTRM").size() >= 2) {
        (void)!write(keys[1], "\n", 1);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  EXPECT_TRUE(remoteInstall(context, host, session));
  done = true;
  typist.join();
  std::vector<Traffic> wtrm = received("WTRM");
  ASSERT_GE(wtrm.size(), 2u);
  EXPECT_EQ(wtrm[0].seq, wtrm[1].seq);
  close(keys[0]);
  close(keys[1]);
}

// Interfaces without a server: a veth pair inside one private namespace.
class RemoteInterfaces : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!remotetest::privateNetwork(why, true))
      GTEST_SKIP() << why;
    char pattern[] = "/tmp/zorv-netdev-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    std::ofstream(dir + "/lo-only")
        << "Inter-|   Receive\n face |bytes\n    lo: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
  }
  void TearDown() override { remotetest::run("rm -rf " + testshell::quote(dir)); }
  std::string dir;
  RemoteSession session;
};

TEST_F(RemoteInterfaces, ScanPreparesTheInterface) {
  vector<NetInterface*> found = openNetInterfaces();
  ASSERT_EQ(found.size(), 2u) << "lo has no hardware address and is left out";
  for (NetInterface* interface : found) {
    EXPECT_EQ(interface->name[0], 'z');
    EXPECT_GT(interface->socket, 0);
    EXPECT_FALSE(isZeroMac(interface->mac));
    ifreq request{};
    strcpy(request.ifr_name, interface->name);
    ASSERT_EQ(ioctl(interface->socket, SIOCGIFFLAGS, &request), 0);
    // RUNNING follows the carrier, which the kernel reports a little later: not checked.
    EXPECT_EQ(request.ifr_flags & (IFF_UP | IFF_PROMISC), IFF_UP | IFF_PROMISC) << "up and promiscuous";
  }
  releaseInterfaces(found);
}

TEST_F(RemoteInterfaces, SixtiethBroadcastScansAgain) {
  std::string copy = dir + "/netdev";
  remotetest::run("cp /proc/net/dev " + testshell::quote(copy));
  session.procNetDev = copy.c_str();
  session.interfaces = openNetInterfaces(session.procNetDev);
  ASSERT_EQ(session.interfaces.size(), 2u);
  remotetest::run("cp " + testshell::quote(dir + "/lo-only") + " " + testshell::quote(copy));
  RemoteFrame frame;
  clearFrame(frame);
  memcpy(frame.text(), "DSCV", 4);
  for (unsigned i = 1; i < rescanBroadcasts; ++i)
    ASSERT_TRUE(broadcastFrame(session, frame, 4)) << i;
  EXPECT_EQ(session.interfaces.size(), 2u) << "no scan before the sixtieth broadcast";
  EXPECT_EQ(frame.sequence(), 1);
  EXPECT_EQ(frame.acknowledged(), 0);
  EXPECT_TRUE(isZeroMac(frame.receiver()));
  ASSERT_TRUE(broadcastFrame(session, frame, 4));
  EXPECT_EQ(session.interfaces.size(), 0u) << "the sixtieth broadcast scanned again";
  EXPECT_EQ(session.broadcastCount, 0u);
  releaseSession(session);
}

TEST_F(RemoteInterfaces, NoNetworkCardFailsAtOnce) {
  std::string loOnly = dir + "/lo-only";
  session.procNetDev = loOnly.c_str();
  RecordingHost host(dir);
  InstallContext context;
  EXPECT_FALSE(remoteInstall(context, host, session));
  EXPECT_EQ(host.console, "[banner]\n\nFATAL ERROR: no network card found\n");
}

}  // namespace
