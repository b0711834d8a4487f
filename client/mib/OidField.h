// OidField: the form row of an OID: its text (known prefixes by name), which the user may also
// type, and a "Select Oid" button that opens the chooser; the chosen node's OID becomes the value, with a
// final 0 for fields that want an instance. A node whose parent chain breaks (a missing or cyclic parent)
// leaves the value as it was. And the node reference row of the SNMP table dialogs.
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "client/mib/OidTree.h"
#include "common/mirror/AMirror.h"
#include "common/snmp/Oid.h"
#include "gui/control/Label.h"
#include "gui/control/Toolbar.h"
#include "gui/layout/BorderPane.h"
#include "gui/view/EditView.h"
#include "gui/view/IView.h"
#include "gui/view/ViewLabel.h"

class OidField final : public RefCountedAs<IView> {
 public:
  static constexpr int selectId = 2;

  OidField(string const& caption, Oid* variable, Session* session, bool appendZero);

  // The typed text reads as an OID (dotted numbers, a known name first).
  bool isValid() override;
  void describeError(string& title, string& text, bool focus) override;
  IBase* createLabel(IBase* parent) override;
  IBase* createWidget(IBase* parent, IBase* label) override;
  void load() override;
  void store() override;
  bool isChanged() override;
  void enable() override;
  void disable() override;
  bool isEnabled() override { return enableCount_ >= 0; }

  // The chooser's answer: the node's OID becomes the value, or nothing changes when its parent
  // chain breaks.
  void choose(MibNode* node);
  // The button: the chooser while the field is enabled.
  void onSelect(IEvent* event);

  Oid const& value() const { return value_; }
  string text() const;
  Toolbar* toolbar() const { return toolbar_; }
  // The text the user reads and types.
  EditView* textView() const { return text_; }
  OidTree* chooser() const { return chooser_; }

 private:
  ~OidField() override = default;
  void showValue();

  ref_ptr<Session> session_;
  ref_ptr<AMirror> nodes_;
  bool appendZero_;
  string caption_;
  Oid* variable_;
  Oid value_;
  ref_ptr<ViewLabel> label_;
  uint32_t item_ = 0;
  int enableCount_ = 0;
  ref_ptr<IConvertor> convertor_;
  ref_ptr<BorderPane> pane_;
  ref_ptr<EditView> text_;
  ref_ptr<Toolbar> toolbar_;
  ref_ptr<SubscriptionList> subscriptions_;
  ref_ptr<OidTree> chooser_;
};

[[nodiscard]] OidField* createOidField(string const& caption, Oid* variable, Session* session,
                                       bool appendZero);
// A node id shown and chosen by the node's name, among the session's MIB nodes.
[[nodiscard]] IView* createMibNodeField(string const& caption, uint32_t* variable, Session* session);
