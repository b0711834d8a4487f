// DiscoverDialog: "Device Discovery" of a map. Its form edits a discovery request (the map's id,
// the networks to scan and the configuration's discovery defaults) and "Discover" sends it to the
// server as command 32 on the map list; the server then scans and places what it finds on the
// map. Registered as ("discover dialog", map id): one per map. GUI thread only.
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "client/map/MapFormRows.h"
#include "common/mirror/AMirror.h"
#include "common/object/gen/TypeClasses.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/window/TopWindowFrame.h"
#include "runtime/Vector.h"

class Config;
class NetMapWindow;
class Session;

// The request: a "Discover Info" plus whether the map is laid out once its scans end. The flag
// is not a registry field, so it never goes to the server.
class DiscoverRequest final : public DiscoverInfo {
 public:
  bool layoutAfter = false;
};

class DiscoverDialog final : public RefCountedAs<IBase> {
 public:
  static constexpr int discoverItem = 1;
  static constexpr int cancelItem = 2;
  static constexpr uint32_t discoverCommand = 32;

  DiscoverDialog(Session* session, uint32_t mapId, bool firstRun);

  void* getInterface(uint32_t id) override;

  // "Discover": applies the form (nothing happens when it refuses), sends the request and closes.
  void discover();
  void close();

  DiscoverRequest* request() const { return request_; }
  Form* form() const { return form_; }
  TopWindow* top() const { return top_; }
  Toolbar* toolbar() const { return toolbar_; }
  IEnum* blackListChoices() const { return blackListChoices_; }
  vector<string> const& rows() const { return rows_.labels(); }
  // What "Discover" sent, counted.
  unsigned sent() const { return sent_; }

  // The configuration's local networks as scan ranges: (address, mask) pairs, the first pair
  // only (up to five when first), a maskless last address skipped; none gives the range (0, 0).
  static vector<uint32_t> scanRanges(vector<uint32_t> const& localAddrs, bool firstRun);
  // The request's starting values from the configuration (which may be null).
  static void fillRequest(DiscoverRequest* request, Config const* config, uint32_t mapId, bool firstRun);

 protected:
  ~DiscoverDialog() override = default;

 private:
  void onDiscover(IEvent*) { discover(); }
  void onCancel(IEvent*) { close(); }

  ref_ptr<Session> session_;
  ref_ptr<DiscoverRequest> request_ = new DiscoverRequest;
  ref_ptr<TopWindow> top_;
  ref_ptr<SubscriptionList> subscriptions_;
  ref_ptr<Toolbar> toolbar_;
  ref_ptr<Form> form_;
  ref_ptr<AMirror> blackLists_;
  ref_ptr<IEnum> blackListChoices_;
  MapFormRows rows_{nullptr};
  unsigned sent_ = 0;
};

// Raises the map's discovery dialog, or opens one and registers it; answers it (null when the
// session has no window manager).
DiscoverDialog* openDiscoverDialog(Session* session, uint32_t mapId, bool firstRun);
