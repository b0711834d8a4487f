// Session: connect, the login chain, the keep-alive, state reports and the mirror map.
#include "common/session/Session.h"

#include <arpa/inet.h>

#include <cstring>
#include <utility>

#include "base/Text.h"
#include "common/confirm/Confirmer.h"
#include "common/files/FileOperator.h"
#include "common/mirror/ClientClasses.h"
#include "common/object/TypeRegistry.h"
#include "common/session/HostLookup.h"
#include "common/template/TemplateVariables.h"
#include "message/Medium.h"
#include "message/PlainConn.h"
#include "message/ReplyStatus.h"
#include "message/SecConn.h"
#include "runtime/Ostream.h"

namespace {

constexpr uint32_t loginCommand = 1;
constexpr uint32_t loginUserField = 1;
constexpr uint32_t loginPasswordField = 3;
constexpr uint32_t loginKindField = 7;
constexpr uint32_t loginKind = 11;
constexpr uint32_t versionField = 22;
constexpr uint32_t settingsEnabledField = 1;
constexpr uint32_t settingsPathField = 2;
constexpr uint32_t settingsStatusField = 3;
constexpr uint32_t settingsRunIdField = 4;
constexpr uint32_t settingsList = 100;
constexpr uint32_t rootList = 1;
constexpr uint32_t listService = 103;

// Only a plain dotted quad of decimal numbers is an address. Reading parts as C numbers would
// take "010.0.0.1" for 8.0.0.1 and send the login (with its password) to another host.
bool parseDottedAddress(string const& text, uint32_t& address) {
  in_addr a;
  if (inet_pton(AF_INET, text.c_str(), &a) != 1)
    return false;
  address = a.s_addr;
  return true;
}

}  // namespace

Session::Session() : mirrorBudget_(new MirrorBudget), info_(new ServerInfo) {
  registerObjectTypes();
  info_->mode = 0xFFFFFFFF;
  cout << logPrefix() << "new\n";
}

void Session::setConfirmer(Confirmer* confirmer) {
  confirmer_ = confirmer;
}

void Session::setFileOperator(FileOperator* files) {
  fileOperator_ = files;
}

Session::~Session() {
  cout << logPrefix() << "destr\n";
  // No later report: the report timer goes with the session.
  callback_ = StateCallback();
  disconnect();
  stateTimer_ = nullptr;
}

string Session::logPrefix() const {
  return formatString("Session %p:%u:%s: ", static_cast<void const*>(this), state_,
                      info_ ? info_->address.c_str() : "");
}

void Session::reportLater(uint32_t state, string const& text) {
  state_ = state;
  stateText_ = text;
  // The report comes from the event loop: a caller of connect or disconnect finishes its own
  // work before it hears anything. The timer does not count the session; it dies with it.
  stateTimer_ = new Timer(0, [this, state, text] { setState(state, text); });
}

void Session::setState(uint32_t state, string const& text) {
  stateTimer_ = nullptr;
  state_ = state;
  stateText_ = text;
  if (callback_) {
    StateCallback callback = callback_;
    callback(int(state));
  }
}

void Session::connect(ServerInfo const& info, StateCallback const& callback) {
  callback_ = callback;
  disconnect();
  info_->mode = info.mode;
  info_->address = info.address;
  info_->port = info.port;
  info_->userName = info.userName;
  info_->password = info.password;
  if (info_->mode != ServerInfo::modePlain && info_->mode != ServerInfo::modeTls) {
    // Nothing to open: waiting in "connecting" would wait for ever.
    setState(0, formatString("unknown connection mode %u", info_->mode));
    return;
  }
  uint32_t address = 0;
  if (parseDottedAddress(info_->address, address)) {
    address_ = address;
    openConnection();
  } else {
    // A name server may take seconds to answer; asked from here it froze the whole window
    // meanwhile. The answer comes back through the event loop.
    lookup_ = new HostLookup(info_->address, [this](bool found, uint32_t a) { onHostLookedUp(found, a); });
  }
  reportLater(1, "connecting");
}

void Session::onHostLookedUp(bool found, uint32_t address) {
  ref_ptr<Session> keep(this);
  lookup_ = nullptr;
  uint32_t attempt = attempt_;
  // "connecting" was promised when the lookup began: it comes first, whatever the lookup
  // found and however fast, so that every connect reports alike.
  if (stateTimer_)
    setState(state_, stateText_);
  // The callback may have disconnected, connected again or let go of the session's owner.
  if (attempt != attempt_)
    return;
  if (!found) {
    setState(0, "cannot resolve address");
    return;
  }
  address_ = address;
  openConnection();
}

void Session::openConnection() {
  ref_ptr<ob::Medium> medium = new ob::Medium;
  medium->connect(address_, uint16_t(info_->port));
  ref_ptr<ob::Conn> conn;
  if (info_->mode == ServerInfo::modePlain) {
    conn = new ob::PlainConn(medium);
    cout << logPrefix() << "logging in over a plain connection: the password travels unencrypted\n";
  } else {
    conn = new ob::SecConn(medium, false);
  }
  // The connection's end (its reason text) fails the session; the entry does not count the
  // session and goes with the connection's other parts at disconnect.
  connSubscription_ = conn->closedCallbacks().connect([this](string reason) { fail(reason); });
  messenger_ = new ob::ZorvMessenger(conn);
  shareMirrorBudget(messenger_, mirrorBudget_);
  // Whatever the server sends counts as an answer to the keep-alives, whichever request or
  // subscription it belongs to; the messenger still gets every byte.
  hearing_ = new Hearing;
  ref_ptr<Hearing> hearing = hearing_;
  ob::Conn::ReceiveCallback deliver = conn->receiveCallback();
  conn->setReceiveCallback([hearing, deliver](unsigned char const* data, unsigned length) {
    hearing->unanswered = 0;
    // A messenger let go inside the delivery clears the connection's receive callback, this
    // one included: nothing of it may be used once the delivery runs.
    ob::Conn::ReceiveCallback next = deliver;
    next(data, length);
  });
  awaitStep("the login reply");
  ob::message login;
  login.set<ob::U32>(ob::SYS_CMD, loginCommand);
  login.set<ob::U32Array>(ob::SYS_TO, vector<uint32_t>{13, 4});
  login.set<ob::String>(loginUserField, info_->userName);
  login.set<ob::U32>(loginKindField, loginKind);
  login.set<ob::String>(loginPasswordField, info_->password);
  pending_ = request(login, [this](ob::message const& reply) { onLoginReply(reply); });
}

ref_ptr<IBase> Session::request(ob::message& msg, ReplyCallback const& callback) {
  if (!messenger_)
    return nullptr;
  ref_ptr<ob::MessengerHandler> handle = messenger_->send(msg, callback);
  return ref_ptr<IBase>(handle.get());
}

void Session::onLoginReply(ob::message const& reply) {
  if (ob::isErrorReply(reply)) {
    ref_ptr<Session> keep(this);
    string text = "login failed: " + ob::replyErrorText(reply);
    disconnect();
    setState(3, text);
    return;
  }
  awaitStep("the server version");
  ob::message version;
  version.set<ob::U32>(ob::SYS_CMD, ob::CMD_GET);
  version.set<ob::U32Array>(ob::SYS_TO, vector<uint32_t>{24, 2});
  pending_ = request(version, [this](ob::message const& r) { onVersionReply(r); });
}

void Session::onVersionReply(ob::message const& reply) {
  if (ob::isErrorReply(reply)) {
    fail("get version failed: " + ob::replyErrorText(reply));
    return;
  }
  string const& text = reply.get<ob::String>(versionField);
  unsigned blank = 0;
  while (blank < text.size() && text[blank] != ' ')
    ++blank;
  serverVersion_ = string(text, 0, blank);
  awaitStep("the server settings");
  settingsHandler_ = messenger_->addHandler([this](ob::message const& m) { onSettingsReply(m); });
  ob::message subscribe;
  subscribe.set<ob::U32>(ob::SYS_CMD, ob::CMD_SUBSCRIBE);
  subscribe.set<ob::U32Array>(ob::SYS_FROM, vector<uint32_t>{settingsHandler_->id()});
  subscribe.set<ob::U32Array>(ob::SYS_TO, vector<uint32_t>{listService, settingsList});
  (void)request(subscribe, ReplyCallback());
  ob::message get;
  get.set<ob::U32>(ob::SYS_CMD, ob::CMD_GET);
  get.set<ob::U32Array>(ob::SYS_TO, vector<uint32_t>{listService, settingsList});
  pending_ = request(get, [this](ob::message const& r) { onSettingsReply(r); });
}

void Session::onSettingsReply(ob::message const& msg) {
  uint32_t code = 0;
  if (ob::isErrorReply(msg, &code)) {
    fail(code == ob::ERROR_BRKPATH ? string("no zorv package")
                                   : "get settings failed: " + ob::replyErrorText(msg));
    return;
  }
  if (!msg.get<ob::Bool>(settingsEnabledField)) {
    fail("zorv not enabled");
    return;
  }
  string const& status = msg.get<ob::String>(settingsStatusField);
  if (status.find("running") == string::npos) {
    fail("server status: " + status);
    return;
  }
  uint32_t runId = msg.get<ob::U32>(settingsRunIdField);
  if (keepaliveTimer_) {
    if (runId != runId_)
      fail("server likely crashed");
    return;
  }
  settingsPath_ = msg.get<ob::String>(settingsPathField);
  if (settingsPath_.empty() || settingsPath_[settingsPath_.size() - 1] != '/')
    settingsPath_.push_back('/');
  runId_ = runId;
  ref_ptr<Mirror<ObjectList>> root = new Mirror<ObjectList>;
  root->setMessenger(messenger_);
  root->setBudget(mirrorBudget_);
  root->setName("Object List");
  root->type = "Object List";
  root_ = root.get();
  root->start(vector<uint32_t>{listService, rootList}, false, BaseObject::noId);
  keepMirror(rootList, root);
  refresher_ = new MirrorRefresher;
  refresher_->add(root, EnumCallback());
  keepaliveTimer_ = new Timer(keepaliveMs, [this] { keepalive(); });
  awaitStep("the object lists");
  setState(1, "getting stuff");
  // The state callback may have ended the connection.
  if (refresher_)
    refresher_->start([this] { onRootFresh(); });
}

void Session::onRootFresh() {
  AMirror* config = getMirror<Config>();
  if (!config) {
    // Without a configuration list the session cannot work; saying so beats every later
    // reader of the configuration failing its own way.
    fail(root_ && !root_->readError().empty() ? "cannot read the object lists: " + root_->readError()
                                              : string("no server configuration"));
    return;
  }
  awaitStep("the server configuration");
  refresher_->add(config, EnumCallback());
  refresher_->start([this] { checkVersion(); });
}

void Session::checkVersion() {
  loginTimer_ = nullptr;
  AMirror* config = getMirror<Config>();
  if (!config || !config->next(nullptr)) {
    // An empty configuration (a failed read included) would leave every user of getConfig
    // without one: the login fails here with a text instead.
    string why = config && !config->readError().empty() ? ": " + config->readError() : string();
    fail("no server configuration" + why);
    return;
  }
  if (!serverVersion_.empty() && serverVersion_ != clientVersion) {
    cout << logPrefix() << "server version: " << serverVersion_ << '\n';
    createServices();
    setState(4, serverVersion_);
    return;
  }
  onConnected();
}

void Session::onConnected() {
  createServices();
  setState(2, "connected");
}

void Session::createServices() {
  ref_ptr<BaseObject> probe = new SnmpProfile;
  AMirror* profiles = nullptr;
  if (ObjectList* entry = listEntry(probe->getIface()->typeId))
    profiles = getListMirror<SnmpProfile>(entry->getId(), entry->ordered);
  snmpContext_ = new SessionSnmpContext(messenger_, profiles);
}

void Session::awaitStep(char const* waitingFor) {
  string text = string("timed out waiting for ") + waitingFor;
  // The timer does not count the session; it goes with the connection at disconnect.
  loginTimer_ = new Timer(loginStepMs, [this, text] { fail(text); });
}

void Session::keepalive() {
  // Replies may be late (each keep-alive withdraws the last one's reply), but a server that
  // sent nothing at all through several periods is gone, or the connection is half-open.
  if (hearing_->unanswered >= keepaliveMisses) {
    fail("server not responding");
    return;
  }
  ++hearing_->unanswered;
  ob::message get;
  get.set<ob::U32>(ob::SYS_CMD, ob::CMD_GET);
  get.set<ob::U32Array>(ob::SYS_TO, vector<uint32_t>{listService, settingsList});
  // Replacing the pending request withdraws the reply of an earlier keep-alive still out.
  pending_ = request(get, [this](ob::message const& r) { onSettingsReply(r); });
  keepaliveTimer_ = new Timer(keepaliveMs, [this] { keepalive(); });
}

Config* Session::getConfig() {
  AMirror* config = findListMirror(3);
  if (!config) {
    ref_ptr<BaseObject> probe = new Config;
    if (ObjectList* entry = listEntry(probe->getIface()->typeId))
      config = findListMirror(entry->getId());
  }
  return config ? dynamic_cast<Config*>(config->next(nullptr)) : nullptr;
}

void Session::disconnect() {
  onDisconnect();
  ++attempt_;
  lookup_ = nullptr;
  settingsHandler_ = nullptr;
  pending_ = nullptr;
  keepaliveTimer_ = nullptr;
  loginTimer_ = nullptr;
  hearing_ = nullptr;
  refresher_ = nullptr;
  snmpContext_ = nullptr;
  // The font manager's file cache holds the session: letting it go here ends that cycle.
  fontManager_ = nullptr;
  // The file operator holds the session too.
  fileOperator_ = nullptr;
  imageCache_ = nullptr;
  confirmer_ = nullptr;
  templateVars_ = nullptr;
  loginPanelId_ = BaseObject::noId;
  // Letting go of a mirror can run its unsubscribe through the messenger: the map is emptied
  // from a copy so that nothing reads it half-cleared.
  {
    map<uint32_t, ref_ptr<AMirror>> old;
    old.swap(mirrors_);
  }
  root_ = nullptr;
  connSubscription_ = nullptr;
  shareMirrorBudget(messenger_, nullptr);
  messenger_ = nullptr;
  if (state_ != 0)
    reportLater(0, "disconnected");
}

void Session::fail(string const& text) {
  ref_ptr<Session> keep(this);
  disconnect();
  setState(0, text);
}

AMirror* Session::findListMirror(uint32_t listId) {
  ref_ptr<AMirror>* found = mirrors_.get(listId);
  return found ? found->get() : nullptr;
}

void Session::keepMirror(uint32_t listId, AMirror* mirror) {
  mirrors_[listId] = mirror;
}

AMirror* Session::makeClientMirror(uint32_t typeId, uint32_t listId) {
  ClientMirrorMaker make = clientMirrorMaker(typeId);
  if (!make)
    make = clientMirrorMaker(listId);
  return make ? make() : nullptr;
}

void Session::logRefusedLookup(uint32_t listId, char const* wanted) {
  cout << logPrefix() << "list " << listId << " is mirrored with another class; lookup as " << wanted
       << " refused\n";
}

ObjectList* Session::listEntry(uint32_t typeId) {
  return root_ ? dynamic_cast<ObjectList*>(root_->find(typeId)) : nullptr;
}
