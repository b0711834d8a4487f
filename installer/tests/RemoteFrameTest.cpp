// The remote installation's frames without a network: building, every acceptance rule, the
// numbering past 65,535, and the parsers of the offer and the file header over malformed input
// (each case an exact-size heap copy, so that a read past the datagram shows under ASan).
#include "installer/remote/FileTransfer.h"
#include "installer/remote/OfferText.h"
#include "installer/remote/RemoteFrame.h"
#include "installer/remote/RemoteInstall.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace installer;

namespace {

const unsigned char own[6] = {2, 0, 0, 0, 0, 0xAA};
const unsigned char peer[6] = {2, 0, 0, 0, 0, 1};
const unsigned char other[6] = {2, 0, 0, 0, 0, 2};
const unsigned char zero[6] = {};

// A received frame put together byte by byte, independently of buildFrame.
int put(RemoteFrame& f, const unsigned char* sender, const unsigned char* receiver, unsigned seq,
        unsigned ack, const std::string& payload, int lengthField = -1) {
  // The filler makes a byte that was never set, or one read past the payload, differ from the
  // zeros of a cleared frame.
  memset(f.bytes, 0xEE, sizeof f.bytes);
  memcpy(f.bytes, sender, 6);
  memcpy(f.bytes + 6, receiver, 6);
  f.bytes[12] = f.bytes[13] = 0;
  // A negative lengthField stands for the true payload size. Another value can make the header
  // disagree with the datagram, whose real size is what put returns.
  unsigned length = lengthField < 0 ? unsigned(payload.size()) : unsigned(lengthField);
  f.bytes[14] = uint8_t(length);
  f.bytes[15] = uint8_t(length >> 8);
  f.bytes[16] = uint8_t(seq);
  f.bytes[17] = uint8_t(seq >> 8);
  f.bytes[18] = uint8_t(ack);
  f.bytes[19] = uint8_t(ack >> 8);
  memcpy(f.bytes + 20, payload.data(), payload.size());
  return int(20 + payload.size());
}

// A link past discovery: seq is the number of the last frame sent and lastReceived that of the
// last one accepted, so the next to be accepted is lastReceived + 1.
RemoteLink linkWithPeer(uint32_t seq, uint32_t lastReceived) {
  RemoteLink link;
  memcpy(link.ownMac, own, 6);
  memcpy(link.peerMac, peer, 6);
  link.seq = seq;
  link.lastReceived = lastReceived;
  return link;
}

TEST(RemoteFrame, BuildWritesLittleEndianHeaderAndNumbers) {
  RemoteLink link = linkWithPeer(0x1233, 0x0456);
  RemoteFrame f;
  clearFrame(f);
  buildFrame(link, f, 0x0104);
  // buildFrame counts seq up before writing it, so 0x1233 goes out as 0x1234, stored as 34 12. The
  // length 0x0104 and the acknowledgement 0x0456 are stored low byte first too.
  const unsigned char expected[20] = {2, 0, 0, 0, 0,    0xAA, 2,    0,    0,    0,
                                      0, 1, 0, 0, 0x04, 0x01, 0x34, 0x12, 0x56, 0x04};
  EXPECT_EQ(memcmp(f.bytes, expected, 20), 0);
  EXPECT_EQ(link.seq, 0x1234u);
  EXPECT_EQ(link.lastAcked, 0x0456u);
}

TEST(RemoteFrame, BroadcastNumberingFromACleanLink) {
  // A fresh link knows no peer, so the receiver field stays zero, which marks a broadcast, and the
  // first number sent is 1.
  RemoteLink link;
  memcpy(link.ownMac, own, 6);
  RemoteFrame f;
  clearFrame(f);
  buildFrame(link, f, 4);
  EXPECT_EQ(f.sequence(), 1);
  EXPECT_EQ(f.acknowledged(), 0);
  EXPECT_TRUE(isZeroMac(f.receiver()));
}

struct AcceptCase {
  const char* what;
  bool peerKnown;
  uint32_t seq, lastReceived;
  const unsigned char* sender;
  const unsigned char* receiver;
  unsigned frameSeq, frameAck;
  int sizeDelta;  // added to the datagram size against the length field
  bool accepted;
};

TEST(RemoteFrame, AcceptanceRulesInOrder) {
  // Frames carry 16-bit numbers while the link counts in 32 bits. With lastReceived 65535 the next
  // number is 65536, sent as 0, so a 1 is refused. With seq 65540, sent as 4, an acknowledgement
  // of 4 is current. In the last case seq 65538 goes out as 2, and 65534 lies four frames back
  // across the wrap, so it is old but valid; 70001 is 4465 in the frame.
  const AcceptCase cases[] = {
      {"the next frame", true, 5, 7, peer, own, 8, 5, 0, true},
      {"an older acknowledgement", true, 5, 7, peer, own, 8, 3, 0, true},
      {"length field one too small", true, 5, 7, peer, own, 8, 5, -1, false},
      {"length field one too large", true, 5, 7, peer, own, 8, 5, 1, false},
      {"our own broadcast", false, 0, 0, own, zero, 1, 0, 0, false},
      {"addressed to someone else", true, 5, 7, peer, other, 8, 5, 0, false},
      {"unaddressed while a peer is known", true, 5, 7, peer, zero, 8, 5, 0, false},
      {"unaddressed before a peer is known", false, 0, 0, peer, zero, 1, 0, 0, true},
      {"another host with the right number", true, 5, 7, other, own, 8, 5, 0, false},
      {"acknowledges what was never sent", true, 5, 7, peer, own, 8, 6, 0, false},
      {"a repeated frame", true, 5, 7, peer, own, 7, 5, 0, false},
      {"a frame skipped ahead", true, 5, 7, peer, own, 9, 5, 0, false},
      {"discovery answer numbered 1/0", false, 0, 0, peer, own, 1, 0, 0, true},
      {"discovery answer acknowledging 1", false, 0, 0, peer, own, 1, 1, 0, false},
      {"past 65,535: sequence wraps to 0", true, 65540, 65535, peer, own, 0, 65540 & 0xFFFF, 0, true},
      {"past 65,535: 65,536 is not 1", true, 65540, 65535, peer, own, 1, 4, 0, false},
      {"past 65,535: an acknowledgement across the wrap", true, 65538, 70000, peer, own, 70001 & 0xFFFF,
       65534, 0, true},
  };
  for (const AcceptCase& c : cases) {
    RemoteLink link = c.peerKnown ? linkWithPeer(c.seq, c.lastReceived) : RemoteLink{};
    if (!c.peerKnown)
      memcpy(link.ownMac, own, 6);
    RemoteFrame f;
    int n = put(f, c.sender, c.receiver, c.frameSeq, c.frameAck, "data", 4 + c.sizeDelta);
    uint32_t before = link.lastReceived;
    EXPECT_EQ(acceptFrame(link, f, n), c.accepted) << c.what;
    // A refused frame must leave the count alone, or the right frame arriving next would be
    // refused as well.
    EXPECT_EQ(link.lastReceived, c.accepted ? before + 1 : before) << c.what;
    EXPECT_EQ(uint16_t(link.lastReceived), c.accepted ? c.frameSeq : uint16_t(before)) << c.what;
  }
}

TEST(RemoteFrame, ShortFramesAreRejectedAndTheirHeaderCleared) {
  // A negative size is what a failed receive returns; 19 is one byte short of a header. Clearing
  // the header keeps stale fields from being taken for those of a new frame.
  for (int n : {-1, 0, 1, 19}) {
    RemoteLink link = linkWithPeer(1, 1);
    RemoteFrame f;
    put(f, peer, own, 2, 1, "");
    EXPECT_FALSE(acceptFrame(link, f, n)) << n;
    for (unsigned i = 0; i < 20; ++i)
      EXPECT_EQ(f.bytes[i], 0) << n << " byte " << i;
  }
}

TEST(RemoteFrame, LongerThanABufferIsRejected) {
  RemoteLink link = linkWithPeer(1, 1);
  RemoteFrame f;
  // 4077 + 20 = 4097, so the length field agrees with the size and only the size limit can refuse
  // the frame.
  put(f, peer, own, 2, 1, std::string(100, 'x'), 4077);
  EXPECT_FALSE(acceptFrame(link, f, 4097));
}

TEST(RemoteFrame, SessionRunsPastSequence65535) {
  RemoteLink link = linkWithPeer(0, 1);
  RemoteFrame request, answer;
  for (unsigned i = 0; i < 70000; ++i) {
    clearFrame(request);
    buildFrame(link, request, 4);
    // Requests start at 1 and answers at 2. In exchange 65534 lastReceived is 65535, so the answer
    // is numbered 0; the request number wraps one exchange later.
    put(answer, peer, own, uint16_t(link.lastReceived + 1), request.sequence(), "blk!");
    ASSERT_TRUE(acceptFrame(link, answer, 24)) << "exchange " << i;
  }
  EXPECT_EQ(link.seq, 70000u);
  EXPECT_EQ(link.lastReceived, 70001u);
}

struct OfferCase {
  const char* what;
  std::string payload;
  bool ok;
  std::string offer;
  bool keep;
};

TEST(RemoteOffer, MalformedAndEdgeCases) {
  // keep counts only as an exact lower-case line with its line end; the other second lines here
  // are ignored and the offer still stands. The offer line may be empty or hold up to 512
  // characters, but one more refuses the whole payload.
  const OfferCase cases[] = {
      {"plain", "OFFR\nsome offer\n", true, "some offer", false},
      {"keep", "OFFR\nx\nkeep\n", true, "x", true},
      {"keep without line end", "OFFR\nx\nkeep", true, "x", false},
      {"keeping is not keep", "OFFR\nx\nkeeping\n", true, "x", false},
      {"KEEP", "OFFR\nx\nKEEP\n", true, "x", false},
      {"empty offer line", "OFFR\n\n", true, "", false},
      {"512 characters", "OFFR\n" + std::string(512, 'a') + "\n", true, std::string(512, 'a'), false},
      {"513 characters", "OFFR\n" + std::string(513, 'a') + "\n", false, "", false},
      {"no line end at all", "OFFR", false, "", false},
      {"offer line without its end", "OFFR\nabc", false, "", false},
  };
  for (const OfferCase& c : cases) {
    std::unique_ptr<char[]> copy(new char[c.payload.size() ? c.payload.size() : 1]);
    memcpy(copy.get(), c.payload.data(), c.payload.size());
    char offer[offerLineMax + 1];
    strcpy(offer, "untouched");
    // Starts as true, so an expected false must really be written by parseOffer.
    bool keep = true;
    EXPECT_EQ(parseOffer(copy.get(), unsigned(c.payload.size()), offer, keep), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(std::string(offer), c.offer) << c.what;
      EXPECT_EQ(keep, c.keep) << c.what;
    } else {
      EXPECT_STREQ(offer, "untouched") << c.what;
    }
  }
  // A line end just past the payload does not count.
  const char buffer[] = "OFFR\nabc\n";
  char offer[offerLineMax + 1];
  bool keep = false;
  // Length 8 covers OFFR, its line end and abc; the line end at index 8 is in the buffer but
  // outside the payload.
  EXPECT_FALSE(parseOffer(buffer, 8, offer, keep));
}

struct HeaderCase {
  const char* what;
  std::string payload;
  FileHeader result;
  std::string name;
  int size;
};

TEST(RemoteFileHeader, MalformedAndEdgeCases) {
  // A name that is too long is cut to 79 characters and accepted, unlike an offer line. The size
  // may end with the payload instead of a line end, but it must be digits only and fit an int:
  // 2147483647 passes, 2147483648 does not. The 4000 nines must be refused as well.
  const HeaderCase cases[] = {
      {"plain", "FILE\nbase.pkg\n1234\n", FileHeader::file, "base.pkg", 1234},
      {"size ends at the payload's end", "FILE\nbase.pkg\n77", FileHeader::file, "base.pkg", 77},
      {"size 0", "FILE\nempty.scr\n0\n", FileHeader::file, "empty.scr", 0},
      {"largest int", "FILE\nx\n2147483647\n", FileHeader::file, "x", 2147483647},
      {"name cut to 79", "FILE\n" + std::string(100, 'n') + "\n5\n", FileHeader::file, std::string(79, 'n'),
       5},
      {"no line ends", "FILE", FileHeader::malformed, "", 0},
      {"name without its line end", "FILE\nname", FileHeader::malformed, "", 0},
      {"negative size", "FILE\nx\n-5\n", FileHeader::malformed, "", 0},
      {"size beyond int", "FILE\nx\n2147483648\n", FileHeader::malformed, "", 0},
      {"size with letters", "FILE\nx\n12ab\n", FileHeader::malformed, "", 0},
      {"missing size", "FILE\nx\n", FileHeader::malformed, "", 0},
      {"long digit run", "FILE\nx\n" + std::string(4000, '9'), FileHeader::malformed, "", 0},
  };
  for (const HeaderCase& c : cases) {
    std::unique_ptr<char[]> copy(new char[c.payload.size()]);
    memcpy(copy.get(), c.payload.data(), c.payload.size());
    FileTransfer transfer;
    EXPECT_EQ(parseFileHeader(transfer, copy.get(), unsigned(c.payload.size())), c.result) << c.what;
    if (c.result == FileHeader::file) {
      EXPECT_EQ(std::string(transfer.name), c.name) << c.what;
      EXPECT_EQ(transfer.fileSize, c.size) << c.what;
    }
  }
}

TEST(RemoteScriptName, OnlyPlainFileNames) {
  // A slash anywhere makes it a path and not a plain name. Dots matter only when they are the
  // whole name, as in the two directory entries, so "..scr" passes.
  const std::pair<const char*, bool> cases[] = {
      {"setup.scr", true}, {"a", true},     {"..scr", true},           {"", false},
      {".", false},        {"..", false},   {"rw/autorun.scr", false}, {"../x.scr", false},
      {"/etc.scr", false}, {"dir/", false},
  };
  for (auto [name, plain] : cases)
    EXPECT_EQ(isPlainFileName(name), plain) << name;
}

}  // namespace
