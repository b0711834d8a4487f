// Session: the client's connection to one monitoring server. It opens the transport (plain or
// TLS), logs in, reads the server's version and settings, loads the list of object lists and the
// server configuration, checks the version and then keeps the link alive. It owns everything of
// one connection (messenger, mirrors, refresher, services) and drops it all on disconnect.
// Progress goes to one state callback, always from the event loop or a reply handler, never
// from inside connect. Event-loop thread only; the callback may disconnect or let go of the
// session (the failure paths hold a reference while they run).
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "base/Timer.h"
#include "common/mirror/Mirror.h"
#include "common/mirror/MirrorRefresher.h"
#include "common/object/ObjectInterface.h"
#include "common/session/ServerInfo.h"
#include "common/session/SessionSnmpContext.h"
#include "common/session/SessionState.h"
#include "message/Conn.h"
#include "message/ZorvMessenger.h"
#include "runtime/Map.h"
#include "runtime/String.h"

class Config;
class Confirmer;
class FileOperator;
class HostLookup;
class ObjectList;
class TemplateVariableSet;

class Session : public RefCounted {
 public:
  using StateCallback = function<void(int)>;
  using ReplyCallback = function<void(ob::message const&)>;

  static constexpr char const clientVersion[] = "6.43";
  static constexpr uint32_t keepaliveMs = 10000;
  // A server that has said nothing at all while this many keep-alives went out is taken for
  // dead: a half-open connection would otherwise stay "connected" for ever.
  static constexpr uint32_t keepaliveMisses = 3;
  // Each step of the login chain (login, version, settings, object lists, configuration) must
  // end within this; a silent server or a TLS login to a plain one would wait for ever.
  static constexpr uint32_t loginStepMs = keepaliveMisses * keepaliveMs;
  // A mirror's own page time-out must not come first, or the step's failure would name the page.
  static_assert(AMirror::pageTimeoutMs > loginStepMs);

  Session();

  // Hooks of derived sessions: called first by every disconnect; when the version check passes
  // (the base builds the services and reports Connected); to build the per-session services.
  virtual void onDisconnect() {}
  virtual void onConnected();
  virtual void createServices();

  // Disconnects, takes the connection values of info and connects; "connecting" is reported
  // from the event loop after this returns. A host name is looked up off this thread first.
  void connect(ServerInfo const& info, StateCallback const& callback);
  // Drops everything of the connection; a session that was not disconnected reports
  // "disconnected" from the event loop.
  void disconnect();
  // Disconnects and reports state 0 with the text at once.
  void fail(string const& text);
  // Cancels a pending deferred report, stores the state and calls the callback.
  void setState(uint32_t state, string const& text);
  // Sends through the messenger without a time-out (the request fields go into msg); null and
  // nothing sent while disconnected, or for an empty callback.
  ref_ptr<IBase> request(ob::message& msg, ReplyCallback const& callback);

  // The server configuration, the first object of its mirror; null when there is none (a
  // connected session always has one: a login without it fails).
  Config* getConfig();

  // The session's mirror of a list: the one made by the first lookup of the id, whatever its
  // ordering, or a new Mirror<T> started on [103, id]. A later lookup for a class the list's
  // objects are not (a derived client class after the registered one) is refused with a log
  // line and answers null: handing out its objects as T would be a type confusion.
  template <class T>
  AMirror* getListMirror(uint32_t listId, bool ordered);
  // The mirror of the list whose elements are of T's type, through the root list; null before
  // the root list exists or when the server has no such list.
  template <class T>
  AMirror* getMirror();

  // The template variable lists of this connection, built from its mirrors on the first call and
  // kept until the next disconnect; null while disconnected.
  TemplateVariableSet* getTemplateVars();

  SessionState state() const { return SessionState(state_); }
  string const& stateText() const { return stateText_; }
  ServerInfo const& serverInfo() const { return *info_; }
  string const& serverVersion() const { return serverVersion_; }
  string const& settingsPath() const { return settingsPath_; }
  uint32_t runId() const { return runId_; }
  ob::ZorvMessenger* messenger() const { return messenger_; }
  AMirror* rootMirror() const { return root_; }
  uint32_t loginPanelId() const { return loginPanelId_; }
  SessionSnmpContext* snmpContext() const { return snmpContext_; }
  // The font manager of the connection (the drawing library's, kept as a plain object here);
  // dropped at disconnect with the other services.
  IBase* fontManager() const { return fontManager_; }
  void setFontManager(IBase* manager) { fontManager_ = manager; }
  // The GUI session's file operator and the image cache of its pictures (the drawing library's,
  // kept as a plain object here), beside the font manager and dropped with it; null until set.
  FileOperator* fileOperator() const { return fileOperator_; }
  void setFileOperator(FileOperator* files);
  IBase* imageCache() const { return imageCache_; }
  void setImageCache(IBase* cache) { imageCache_ = cache; }
  // The GUI session's services that panels and settings windows reach through the session they
  // are given; null until set. The confirmer of edits belongs to a connection and is dropped at
  // disconnect with the other services: it holds the session, and keeping it past the
  // connection kept the session alive for ever. The window manager of the session's own windows
  // (the toolkit's, kept as a plain object here) lives as long as the session.
  Confirmer* confirmer() const { return confirmer_; }
  void setConfirmer(Confirmer* confirmer);
  IBase* windowManager() const { return windowManager_; }
  void setWindowManager(IBase* manager) { windowManager_ = manager; }
  uint32_t mirrorCount() const { return mirrors_.size(); }
  // The bound on the object bytes the session's mirrors hold together, whatever list or notice
  // brings them; it lives as long as the session (its limit set smaller in tests holds for every
  // connection), and a mirror let go of gives its bytes back.
  MirrorBudget* mirrorBudget() const { return mirrorBudget_; }
  // True while the server's host name is being looked up.
  bool lookingUp() const { return lookup_ != nullptr; }
  // Keep-alives sent since the server last sent anything; 0 while disconnected.
  uint32_t unansweredKeepalives() const { return hearing_ ? hearing_->unanswered : 0; }
  // "Session <address>:<state>:<server address>: ", the start of its log lines.
  string logPrefix() const;

 protected:
  ~Session() override;

  uint32_t loginPanelId_ = BaseObject::noId;

 private:
  // What the connection's receive path shares with the session: anything the server sends
  // clears the count. Held by the receive path too, so it never points at a gone session.
  struct Hearing : RefCounted {
    uint32_t unanswered = 0;
  };

  void reportLater(uint32_t state, string const& text);
  // The answer to the host-name lookup of the current connect.
  void onHostLookedUp(bool found, uint32_t address);
  void openConnection();
  void onLoginReply(ob::message const& reply);
  void onVersionReply(ob::message const& reply);
  void onSettingsReply(ob::message const& msg);
  void onRootFresh();
  void checkVersion();
  void keepalive();
  // Arms the time-out of the login chain's next step; `waitingFor` names it in the failure.
  void awaitStep(char const* waitingFor);
  void dropConnection();
  AMirror* findListMirror(uint32_t listId);
  void keepMirror(uint32_t listId, AMirror* mirror);
  void logRefusedLookup(uint32_t listId, char const* wanted);
  // A new mirror of the client class registered for the type id (or else for the list id, which
  // is its type's id for the lists of types), or null when there is none.
  static AMirror* makeClientMirror(uint32_t typeId, uint32_t listId);
  // The root list's entry for a type id, or null.
  ObjectList* listEntry(uint32_t typeId);

  ref_ptr<IBase> connSubscription_;
  ref_ptr<ob::ZorvMessenger> messenger_;
  map<uint32_t, ref_ptr<AMirror>> mirrors_;
  ref_ptr<MirrorBudget> mirrorBudget_;
  ref_ptr<AMirror> root_;
  ref_ptr<SessionSnmpContext> snmpContext_;
  ref_ptr<IBase> fontManager_;
  ref_ptr<FileOperator> fileOperator_;
  ref_ptr<IBase> imageCache_;
  ref_ptr<Confirmer> confirmer_;
  ref_ptr<IBase> windowManager_;
  ref_ptr<Timer> keepaliveTimer_;
  ref_ptr<Timer> stateTimer_;
  ref_ptr<Timer> loginTimer_;
  ref_ptr<Hearing> hearing_;
  ref_ptr<ServerInfo> info_;
  uint32_t address_ = 0;
  // The lookup of the server's host name; dropping it cancels it.
  ref_ptr<HostLookup> lookup_;
  // Moves on at every disconnect (every connect begins with one): a callback run from inside a
  // step shows by it that the step's connection attempt is over.
  uint32_t attempt_ = 0;
  ref_ptr<MirrorRefresher> refresher_;
  uint32_t state_ = 0;
  string stateText_;
  StateCallback callback_;
  ref_ptr<IBase> pending_;
  ref_ptr<ob::MessengerHandler> settingsHandler_;
  string settingsPath_;
  uint32_t runId_ = 0;
  string serverVersion_;
  ref_ptr<TemplateVariableSet> templateVars_;
};

template <class T>
AMirror* Session::getListMirror(uint32_t listId, bool ordered) {
  if (AMirror* found = findListMirror(listId)) {
    ref_ptr<BaseObject> probe = found->createObject();
    if (!dynamic_cast<T*>(probe.get())) {
      ref_ptr<BaseObject> wanted = new T;
      logRefusedLookup(listId, wanted->getIface() ? wanted->getIface()->typeName.c_str() : "?");
      return nullptr;
    }
    return found;
  }
  ref_ptr<BaseObject> probe = new T;
  ObjectInterface* iface = probe->getIface();
  string typeName = iface ? iface->typeName : string();
  // The list's objects are of the client class of its type where the client has one, whoever
  // asks first: a list first asked for with the registered class refused every later request
  // for the client's class (rows without their marks and pictures).
  ref_ptr<AMirror> mirror = makeClientMirror(iface ? iface->typeId : listId, listId);
  if (mirror) {
    ref_ptr<BaseObject> made = mirror->createObject();
    if (!dynamic_cast<T*>(made.get()))
      mirror = nullptr;
    else if (made->getIface())
      typeName = made->getIface()->typeName;
  }
  if (!mirror)
    mirror = new Mirror<T>;
  mirror->setMessenger(messenger_);
  mirror->setBudget(mirrorBudget_);
  mirror->setName(typeName);
  mirror->type = typeName;
  mirror->start(vector<uint32_t>{103, listId}, ordered, BaseObject::noId);
  keepMirror(listId, mirror);
  return mirror;
}

template <class T>
AMirror* Session::getMirror() {
  if (!root_)
    return nullptr;
  ref_ptr<BaseObject> probe = new T;
  ObjectInterface* iface = probe->getIface();
  ObjectList* entry = iface ? listEntry(iface->typeId) : nullptr;
  if (!entry)
    return nullptr;
  return getListMirror<T>(entry->getId(), entry->ordered);
}
