// The clipboard on X11: the CLIPBOARD selection. Our text is offered as UTF8_STRING (and STRING,
// TEXT, TARGETS), in INCR pieces when large; another program's text is asked for as UTF8_STRING
// (else STRING) and taken in INCR pieces when it sends them, by the reader on a connection of its
// own (X11ClipboardReader.cpp), asked at each change of owner: the loop only keeps the answer.
// XFixes tells us when another program takes the selection. A program that does not answer
// within a few seconds gives no text.
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/clipboard/Clipboard.h"
#include "platform/x11/X11Internal.h"
#include "runtime/UtfCodec.h"

#include <X11/extensions/Xfixes.h>

namespace platform::x11 {
namespace {

// Larger answers go in INCR pieces of this size.
constexpr std::size_t pieceSize = 256 * 1024;
constexpr int answerMs = 3000;

using Clock = std::chrono::steady_clock;

// One reception from another program: when it must be over (a piece may take answerMs, the whole
// no more than the state's bound), and whether it was given up as too large or too slow rather
// than refused.
struct Reception {
  Clock::time_point end;
  bool givenUp = false;
};

Reception startReception(const State& s) {
  return Reception{Clock::now() + std::chrono::milliseconds(s.clipboardMaxMs)};
}

// Waits for an event of `type` on `window` that `accept` takes, reading the connection meanwhile;
// other events stay queued for the loop.
template <typename Accept>
bool waitForEvent(State& s, Reception& r, int type, Window window, XEvent* out, Accept accept) {
  auto deadline = std::min(Clock::now() + std::chrono::milliseconds(answerMs), r.end);
  for (;;) {
    while (XCheckTypedWindowEvent(s.dpy, window, type, out))
      if (accept(*out))
        return true;
    if (s.lost)
      return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      r.givenUp = r.givenUp || deadline == r.end;
      return false;
    }
    XFlush(s.dpy);
    pollfd p[2] = {{ConnectionNumber(s.dpy), POLLIN, 0}, {s.wakeFd, POLLIN, 0}};
    poll(p, s.wakeFd >= 0 ? 2 : 1, int(left.count()));
    if (s.wakeFd >= 0 && (p[1].revents & POLLIN))
      return false;  // the reader is being stopped
    XEventsQueued(s.dpy, QueuedAfterReading);
  }
}

// Reads and deletes our transfer property, which may add at most `room` bytes; false when it is
// missing or larger (then it stays, and the reception is given up).
bool takeProperty(State& s, Reception& r, std::size_t room, Atom* type, std::string* bytes) {
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bytes->clear();
  // The length asked for is in 32-bit units; one more than the room shows an excess in `after`.
  long units = long(std::min<std::size_t>(room / 4 + 1, 0x1FFFFFFF));
  if (XGetWindowProperty(s.dpy, s.clipWindow, s.atoms.zorvClip, 0, units, True, AnyPropertyType, type,
                         &format, &count, &after, &data) != Success)
    return false;
  if (data) {
    std::size_t unit = format == 32 ? sizeof(long) : std::size_t(format / 8);
    if (after == 0 && count * unit <= room)
      bytes->assign(reinterpret_cast<char*>(data), count * unit);
    else
      r.givenUp = true;
    XFree(data);
  }
  return *type != None && !r.givenUp;
}

bool convert(State& s, Reception& r, Atom target, Atom* type, std::string* bytes) {
  XEvent stale;
  while (XCheckTypedWindowEvent(s.dpy, s.clipWindow, PropertyNotify, &stale)) {
  }
  XDeleteProperty(s.dpy, s.clipWindow, s.atoms.zorvClip);
  XConvertSelection(s.dpy, s.atoms.clipboard, target, s.atoms.zorvClip, s.clipWindow, CurrentTime);
  XEvent e;
  if (!waitForEvent(s, r, SelectionNotify, s.clipWindow, &e,
                    [&](const XEvent& ev) { return ev.xselection.selection == s.atoms.clipboard; }))
    return false;
  if (e.xselection.property == None)
    return false;
  // Each take deletes the property, which asks an INCR sender for its next piece: only news of a
  // value set after that request (its serial or later) is a piece.
  unsigned long taken = NextRequest(s.dpy);
  if (!takeProperty(s, r, s.clipboardMaxBytes, type, bytes))
    return false;
  if (*type != s.atoms.incr)
    return true;
  // INCR: each new value of the property is a piece; an empty one ends it. A quick sender's first
  // piece may be queued already, behind the news of the announcement. A sender that never ends
  // is cut off by the size and time bounds.
  std::string whole, piece;
  for (;;) {
    if (!waitForEvent(s, r, PropertyNotify, s.clipWindow, &e, [&](const XEvent& ev) {
          return ev.xproperty.atom == s.atoms.zorvClip && ev.xproperty.state == PropertyNewValue &&
                 ev.xproperty.serial >= taken;
        }))
      return false;
    Atom pieceType;
    taken = NextRequest(s.dpy);
    if (!takeProperty(s, r, s.clipboardMaxBytes - whole.size(), &pieceType, &piece))
      return false;
    if (piece.empty())
      break;
    *type = pieceType;
    whole += piece;
  }
  *bytes = std::move(whole);
  return true;
}

std::string latin1ToUtf8(const std::string& in) {
  std::string out;
  for (unsigned char c : in) {
    if (c < 0x80) {
      out += char(c);
    } else {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string utf8ToLatin1(const std::string& in) {
  std::string out;
  auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const unsigned char* end = p + in.size();
  while (p < end) {
    std::uint32_t v = utf::decodeUtf8(p, end);
    out += v < 0x100 ? char(v) : '?';
  }
  return out;
}

void finishRequest(State& s, const XSelectionRequestEvent& r, Atom property) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = r.requestor;
  reply.xselection.selection = r.selection;
  reply.xselection.target = r.target;
  reply.xselection.property = property;
  reply.xselection.time = r.time;
  XSendEvent(s.dpy, r.requestor, False, NoEventMask, &reply);
}

// Ends a transfer; the requestor's events are left once no other transfer goes to it.
void dropTransfer(State& s, std::vector<Transfer>::iterator it) {
  Window requestor = it->requestor;
  s.transfers.erase(it);
  for (const Transfer& t : s.transfers)
    if (t.requestor == requestor)
      return;
  XSelectInput(s.dpy, requestor, NoEventMask);
}

// Gives up the transfers whose requestor has not asked for a piece within clipboardMaxMs.
void dropStalledTransfers(State& s) {
  auto stalled = Clock::now() - std::chrono::milliseconds(s.clipboardMaxMs);
  for (auto it = s.transfers.begin(); it != s.transfers.end();) {
    if (it->asked < stalled) {
      dropTransfer(s, it);
      it = s.transfers.begin();  // the drop may have moved the rest
    } else {
      ++it;
    }
  }
}

// Whether a window is the root or one of ours. The answer goes onto the requestor, and a large
// one selects its property events (XSelectInput replaces this connection's whole mask there):
// any client may name any window as requestor, and one that named ours or the root took our
// keys, buttons and Expose, or the work area's news, away.
bool isOwnOrRoot(State& s, Window w) {
  if (w == s.root || w == s.clipWindow || topWindowOf(s, w))
    return true;
  for (const TrayWindow& t : s.trays)
    if (t.xid == w)
      return true;
  return false;
}

void answerRequest(State& s, const XSelectionRequestEvent& r) {
  Atom property = r.property != None ? r.property : r.target;  // obsolete requestors name none
  if (isOwnOrRoot(s, r.requestor)) {
    finishRequest(s, r, None);
    return;
  }
  if (r.selection != s.atoms.clipboard || !s.clipboardOwned) {
    finishRequest(s, r, None);
    return;
  }
  if (r.target == s.atoms.targets) {
    Atom list[] = {s.atoms.targets, s.atoms.utf8String, XA_STRING, s.atoms.text};
    XChangeProperty(s.dpy, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(list), 4);
    finishRequest(s, r, property);
    return;
  }
  std::string text;
  if ((r.target != s.atoms.utf8String && r.target != XA_STRING && r.target != s.atoms.text) ||
      !clipboardTextForOthers(&text)) {
    finishRequest(s, r, None);
    return;
  }
  Atom type = r.target == XA_STRING ? XA_STRING : s.atoms.utf8String;
  if (type == XA_STRING)
    text = utf8ToLatin1(text);
  if (text.size() <= pieceSize) {
    XChangeProperty(s.dpy, r.requestor, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    finishRequest(s, r, property);
    return;
  }
  // INCR: announce the size; each deletion of the property by the requestor asks for a piece.
  // Its end (DestroyNotify) drops the transfer; a requestor already gone is refused at once (the
  // error is trapped, so this one answer waits for the server). Requestors that stopped asking
  // are given up first; with too many transfers still going, this one is refused.
  dropStalledTransfers(s);
  if (s.transfers.size() >= s.clipboardMaxTransfers) {
    finishRequest(s, r, None);
    return;
  }
  s.trapping++;
  int before = s.trapped;
  XSelectInput(s.dpy, r.requestor, PropertyChangeMask | StructureNotifyMask);
  long size = long(text.size());
  XChangeProperty(s.dpy, r.requestor, property, s.atoms.incr, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&size), 1);
  XSync(s.dpy, False);
  s.trapping--;
  if (s.trapped != before || s.lost)
    return;
  s.transfers.push_back(Transfer{r.requestor, property, type, std::move(text), 0, Clock::now()});
  finishRequest(s, r, property);
}

void continueTransfer(State& s, const XPropertyEvent& e) {
  for (auto it = s.transfers.begin(); it != s.transfers.end(); ++it) {
    if (it->requestor != e.window || it->property != e.atom || e.state != PropertyDelete)
      continue;
    std::size_t n = std::min(pieceSize, it->text.size() - it->offset);
    XChangeProperty(s.dpy, it->requestor, it->property, it->type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(it->text.data() + it->offset), int(n));
    it->offset += n;
    it->asked = Clock::now();
    if (n == 0)
      dropTransfer(s, it);
    return;
  }
}

// A requestor that ends takes its transfers with it.
void requestorGone(State& s, Window requestor) {
  std::erase_if(s.transfers, [&](const Transfer& t) { return t.requestor == requestor; });
}

// Asks the reader for the text of the clipboard's new owner; the answer to an earlier request
// that comes after this one is dropped.
void askReader(State& s) {
  s.foreign = ForeignText{};
  s.foreignAnswered = false;
  if (s.reader && !s.clipboardOwned && XGetSelectionOwner(s.dpy, s.atoms.clipboard) != None)
    requestForeignText(s.reader, ++s.foreignAsked, s.clipboardMaxBytes, s.clipboardMaxMs);
}

// The reader's news: its answer to the latest request is kept, and the viewers hear that the
// clipboard's text is there (they may have found none while it was on its way).
void readerAnswered(State& s) {
  ForeignText answer;
  if (!s.reader || !takeForeignText(s.reader, answer) || answer.generation != s.foreignAsked ||
      s.clipboardOwned)
    return;
  s.foreign = std::move(answer);
  s.foreignAnswered = true;
  clipboardTakenByOthers(true);
}

}  // namespace

void initClipboard(State& s) {
  s.atoms.clipboard = XInternAtom(s.dpy, "CLIPBOARD", False);
  s.atoms.targets = XInternAtom(s.dpy, "TARGETS", False);
  s.atoms.incr = XInternAtom(s.dpy, "INCR", False);
  s.atoms.text = XInternAtom(s.dpy, "TEXT", False);
  s.atoms.zorvClip = XInternAtom(s.dpy, "ZORV_CLIPBOARD", False);
  s.atoms.zorvReady = XInternAtom(s.dpy, "ZORV_CLIPBOARD_READY", False);
  XSetWindowAttributes a{};
  a.event_mask = PropertyChangeMask;
  a.override_redirect = True;
  s.clipWindow = XCreateWindow(s.dpy, s.root, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                               CWEventMask | CWOverrideRedirect, &a);
  int error = 0;
  if (XFixesQueryExtension(s.dpy, &s.xfixesEventBase, &error))
    XFixesSelectSelectionInput(s.dpy, s.root, s.atoms.clipboard, XFixesSetSelectionOwnerNotifyMask);
  else
    s.xfixesEventBase = -1;
  // The clipboard is the screen's from now on: what another program has there, or nothing.
  clipboardTakenByOthers(false);
  s.reader = startClipboardReader(s);
  askReader(s);
}

void claimClipboard(State& s) {
  XSetSelectionOwner(s.dpy, s.atoms.clipboard, s.clipWindow, CurrentTime);
  s.clipboardOwned = XGetSelectionOwner(s.dpy, s.atoms.clipboard) == s.clipWindow;
}

bool handleClipboardEvent(State& s, XEvent& event) {
  if (s.xfixesEventBase >= 0 && event.type == s.xfixesEventBase + XFixesSelectionNotify) {
    auto& e = reinterpret_cast<XFixesSelectionNotifyEvent&>(event);
    if (e.selection == s.atoms.clipboard && e.owner != s.clipWindow) {
      s.clipboardOwned = false;
      s.transfers.clear();
      askReader(s);
      clipboardTakenByOthers(true);
    }
    return true;
  }
  if (event.type == ClientMessage && event.xclient.window == s.clipWindow) {
    if (event.xclient.message_type == s.atoms.zorvReady)
      readerAnswered(s);
    return true;
  }
  if (event.type == SelectionRequest && event.xselectionrequest.owner == s.clipWindow) {
    answerRequest(s, event.xselectionrequest);
    return true;
  }
  if (event.type == SelectionClear && event.xselectionclear.window == s.clipWindow) {
    if (s.xfixesEventBase < 0 && s.clipboardOwned) {
      s.clipboardOwned = false;
      askReader(s);
      clipboardTakenByOthers(true);
    }
    s.clipboardOwned = false;
    return true;
  }
  if (event.type == PropertyNotify && !s.transfers.empty() && event.xproperty.window != s.clipWindow) {
    continueTransfer(s, event.xproperty);
    return topWindowOf(s, event.xproperty.window) == nullptr;
  }
  if (event.type == DestroyNotify && !s.transfers.empty() && event.xdestroywindow.window != s.clipWindow &&
      topWindowOf(s, event.xdestroywindow.window) == nullptr) {
    requestorGone(s, event.xdestroywindow.window);
    return true;
  }
  return event.xany.window == s.clipWindow;
}

bool fetchClipboardText(State& s, std::string* utf8) {
  if (s.lost || s.clipboardOwned)
    return false;
  if (s.reader) {
    // The reader's answer, or none while it is on its way: the loop never waits for it.
    if (!s.foreignAnswered || !s.foreign.got)
      return false;
    *utf8 = s.foreign.text;
    return true;
  }
  return readForeignText(s, utf8);
}

bool readForeignText(State& s, std::string* utf8) {
  if (s.lost || s.clipboardOwned || XGetSelectionOwner(s.dpy, s.atoms.clipboard) == None)
    return false;
  Atom type = None;
  std::string bytes;
  Reception r = startReception(s);
  if (convert(s, r, s.atoms.utf8String, &type, &bytes) && type == s.atoms.utf8String) {
    *utf8 = bytes.substr(0, strnlen(bytes.c_str(), bytes.size()));
    return true;
  }
  // Only an owner that refused UTF-8 is asked again: one that was cut off would be again.
  if (!r.givenUp && convert(s, r, XA_STRING, &type, &bytes)) {
    *utf8 = latin1ToUtf8(bytes.substr(0, strnlen(bytes.c_str(), bytes.size())));
    return true;
  }
  return false;
}

bool foreignClipboardHasText(State& s) {
  if (s.lost || s.clipboardOwned)
    return false;
  if (s.reader)
    return s.foreignAnswered && s.foreign.got;
  if (XGetSelectionOwner(s.dpy, s.atoms.clipboard) == None)
    return false;
  Atom type = None;
  std::string bytes;
  Reception r = startReception(s);
  if (!convert(s, r, s.atoms.targets, &type, &bytes) || type != XA_ATOM)
    return false;
  const long* list = reinterpret_cast<const long*>(bytes.data());
  for (std::size_t i = 0; i < bytes.size() / sizeof(long); ++i)
    if (Atom(list[i]) == s.atoms.utf8String || Atom(list[i]) == XA_STRING || Atom(list[i]) == s.atoms.text)
      return true;
  return false;
}

void releaseClipboard(State& s) {
  stopClipboardReader(s.reader);
  s.reader = nullptr;
  if (s.clipWindow)
    XDestroyWindow(s.dpy, s.clipWindow);
  s.clipWindow = 0;
}

}  // namespace platform::x11
