// The clipboard on X11: the CLIPBOARD selection. Our text is offered as UTF8_STRING (and STRING,
// TEXT, TARGETS), in INCR pieces when large; another program's text is asked for as UTF8_STRING
// (else STRING) and taken in INCR pieces when it sends them. XFixes tells us when another program
// takes the selection. A program that does not answer within a few seconds gives no text.
#include <poll.h>

#include <chrono>
#include <cstring>

#include "platform/clipboard/Clipboard.h"
#include "platform/x11/X11Internal.h"

#include <X11/extensions/Xfixes.h>

namespace platform::x11 {
namespace {

// Larger answers go in INCR pieces of this size.
constexpr std::size_t pieceSize = 256 * 1024;
constexpr int answerMs = 3000;

// Waits for an event of `type` on `window` that `accept` takes, reading the connection meanwhile;
// other events stay queued for the loop.
template <typename Accept>
bool waitForEvent(State& s, int type, Window window, XEvent* out, Accept accept) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(answerMs);
  for (;;) {
    while (XCheckTypedWindowEvent(s.dpy, window, type, out))
      if (accept(*out))
        return true;
    if (s.lost)
      return false;
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return false;
    XFlush(s.dpy);
    pollfd p{ConnectionNumber(s.dpy), POLLIN, 0};
    poll(&p, 1, int(left.count()));
    XEventsQueued(s.dpy, QueuedAfterReading);
  }
}

// Reads and deletes our transfer property; false when it is missing.
bool takeProperty(State& s, Atom* type, std::string* bytes) {
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bytes->clear();
  if (XGetWindowProperty(s.dpy, s.clipWindow, s.atoms.zorvClip, 0, 0x1FFFFFFF, True, AnyPropertyType, type,
                         &format, &count, &after, &data) != Success)
    return false;
  if (data) {
    std::size_t unit = format == 32 ? sizeof(long) : std::size_t(format / 8);
    bytes->assign(reinterpret_cast<char*>(data), count * unit);
    XFree(data);
  }
  return *type != None;
}

bool convert(State& s, Atom target, Atom* type, std::string* bytes) {
  XEvent stale;
  while (XCheckTypedWindowEvent(s.dpy, s.clipWindow, PropertyNotify, &stale)) {
  }
  XDeleteProperty(s.dpy, s.clipWindow, s.atoms.zorvClip);
  XConvertSelection(s.dpy, s.atoms.clipboard, target, s.atoms.zorvClip, s.clipWindow, CurrentTime);
  XEvent e;
  if (!waitForEvent(s, SelectionNotify, s.clipWindow, &e,
                    [&](const XEvent& ev) { return ev.xselection.selection == s.atoms.clipboard; }))
    return false;
  if (e.xselection.property == None)
    return false;
  if (!takeProperty(s, type, bytes))
    return false;
  if (*type != s.atoms.incr)
    return true;
  // INCR: each new value of the property is a piece; an empty one ends it. The news of the
  // announcement itself is already queued and is no piece.
  while (XCheckTypedWindowEvent(s.dpy, s.clipWindow, PropertyNotify, &stale)) {
  }
  std::string whole, piece;
  for (;;) {
    if (!waitForEvent(s, PropertyNotify, s.clipWindow, &e, [&](const XEvent& ev) {
          return ev.xproperty.atom == s.atoms.zorvClip && ev.xproperty.state == PropertyNewValue;
        }))
      return false;
    Atom pieceType;
    if (!takeProperty(s, &pieceType, &piece))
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
  for (std::size_t i = 0; i < in.size();) {
    unsigned char c = std::uint8_t(in[i]);
    int more = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t v = more ? c & (0x3F >> more) : c;
    std::size_t j = 1;
    for (; j <= std::size_t(more) && i + j < in.size(); ++j)
      v = (v << 6) | (std::uint8_t(in[i + j]) & 0x3F);
    out += v < 0x100 ? char(v) : '?';
    i += j;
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

void answerRequest(State& s, const XSelectionRequestEvent& r) {
  Atom property = r.property != None ? r.property : r.target;  // obsolete requestors name none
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
  XSelectInput(s.dpy, r.requestor, PropertyChangeMask);
  long size = long(text.size());
  XChangeProperty(s.dpy, r.requestor, property, s.atoms.incr, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&size), 1);
  s.transfers.push_back(Transfer{r.requestor, property, type, std::move(text), 0});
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
    if (n == 0) {
      XSelectInput(s.dpy, it->requestor, NoEventMask);
      s.transfers.erase(it);
    }
    return;
  }
}

}  // namespace

void initClipboard(State& s) {
  s.atoms.clipboard = XInternAtom(s.dpy, "CLIPBOARD", False);
  s.atoms.targets = XInternAtom(s.dpy, "TARGETS", False);
  s.atoms.incr = XInternAtom(s.dpy, "INCR", False);
  s.atoms.text = XInternAtom(s.dpy, "TEXT", False);
  s.atoms.zorvClip = XInternAtom(s.dpy, "ZORV_CLIPBOARD", False);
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
      clipboardTakenByOthers(true);
    }
    return true;
  }
  if (event.type == SelectionRequest && event.xselectionrequest.owner == s.clipWindow) {
    answerRequest(s, event.xselectionrequest);
    return true;
  }
  if (event.type == SelectionClear && event.xselectionclear.window == s.clipWindow) {
    if (s.xfixesEventBase < 0 && s.clipboardOwned) {
      s.clipboardOwned = false;
      clipboardTakenByOthers(true);
    }
    s.clipboardOwned = false;
    return true;
  }
  if (event.type == PropertyNotify && !s.transfers.empty() && event.xproperty.window != s.clipWindow) {
    continueTransfer(s, event.xproperty);
    return topWindowOf(s, event.xproperty.window) == nullptr;
  }
  return event.xany.window == s.clipWindow;
}

bool fetchClipboardText(State& s, std::string* utf8) {
  if (s.lost || s.clipboardOwned || XGetSelectionOwner(s.dpy, s.atoms.clipboard) == None)
    return false;
  Atom type = None;
  std::string bytes;
  if (convert(s, s.atoms.utf8String, &type, &bytes) && type == s.atoms.utf8String) {
    *utf8 = bytes.substr(0, strnlen(bytes.c_str(), bytes.size()));
    return true;
  }
  if (convert(s, XA_STRING, &type, &bytes)) {
    *utf8 = latin1ToUtf8(bytes.substr(0, strnlen(bytes.c_str(), bytes.size())));
    return true;
  }
  return false;
}

bool foreignClipboardHasText(State& s) {
  if (s.lost || s.clipboardOwned || XGetSelectionOwner(s.dpy, s.atoms.clipboard) == None)
    return false;
  Atom type = None;
  std::string bytes;
  if (!convert(s, s.atoms.targets, &type, &bytes) || type != XA_ATOM)
    return false;
  const long* list = reinterpret_cast<const long*>(bytes.data());
  for (std::size_t i = 0; i < bytes.size() / sizeof(long); ++i)
    if (Atom(list[i]) == s.atoms.utf8String || Atom(list[i]) == XA_STRING || Atom(list[i]) == s.atoms.text)
      return true;
  return false;
}

void releaseClipboard(State& s) {
  if (s.clipWindow)
    XDestroyWindow(s.dpy, s.clipWindow);
  s.clipWindow = 0;
}

}  // namespace platform::x11
