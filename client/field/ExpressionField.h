// ExpressionField: a form row editing a text with embedded template variables and expressions: a
// multi-line edit with a toolbar that inserts a variable reference ("[Name]") or an OID expression
// at the cursor and opens the list of functions. The OIDs come from the MIB tree, or from a walk
// of a device when the field is given one. GUI thread only.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "client/field/InnerViewField.h"
#include "common/object/IEnum.h"
#include "common/object/gen/TypeClasses.h"
#include "gui/view/IView.h"
#include "runtime/String.h"

class BorderPane;
class EditView;
class OidTree;
class PopupRequest;
class Session;
class SnmpDeviceWalker;
class SnmpWalkResult;
class SubscriptionList;
class Toolbar;

class ExpressionField final : public InnerViewField {
 public:
  static constexpr int insertVariableItem = 1;
  static constexpr int insertOidItem = 2;
  static constexpr int functionsItem = 3;

  // session may be null (variables only); deviceId noId walks no device: OIDs from the MIB.
  ExpressionField(string const& caption, string* variable, IEnum* variables, Session* session,
                  uint32_t deviceId);

  IBase* createLabel(IBase* parent) override;
  IBase* createWidget(IBase* parent, IBase* label) override;
  void load() override;
  void store() override;
  void refresh() override;

  // Replaces the edit's selection by the text, selects it and marks the field changed.
  void insertText(string const& text);
  // A variable chosen from the menu (by id): "[name]"; nothing while the field is disabled.
  void insertVariable(uint32_t id);
  // The OID expression of a MIB node: its names up to the root with ".0"; nothing when a node on
  // the way is missing or the field is disabled.
  void insertOid(MibNode* node);
  // The OID expression of a row of the device walk: the names along the result tree.
  void insertWalkResult(SnmpWalkResult* row);
  // "Insert Oid": the MIB chooser, or a new walk of the device and a chooser over its tree.
  void chooseOid();
  // "Functions...": the panel of the session's functions.
  void openFunctions();

  Toolbar* toolbar() const { return toolbar_; }
  // The variables "Insert Variable" offers.
  IEnum* variables() const { return variables_; }
  EditView* editView() const;
  SnmpDeviceWalker* deviceWalker() const { return walker_; }
  string const& copy() const { return copy_; }

 private:
  ~ExpressionField() override;

  // Whether the edit takes input: choices reaching a disabled field are dropped.
  bool active() const { return inner_ && inner_->isEnabled(); }
  void showVariables(IEvent* event);
  void onVariableChosen(IEvent* event);
  void insertExpression(string const& path);

  string caption_;
  string* variable_;
  string copy_;
  ref_ptr<IEnum> variables_;
  ref_ptr<Session> session_;
  ref_ptr<IEnum> mib_;
  uint32_t deviceId_;
  ref_ptr<BorderPane> pane_;
  ref_ptr<Toolbar> toolbar_;
  ref_ptr<SubscriptionList> subscriptions_;
  ref_ptr<PopupRequest> pending_;
  ref_ptr<OidTree> chooser_;
  ref_ptr<SnmpDeviceWalker> walker_;
};

// Without a session: "Insert Variable" only.
[[nodiscard]] ExpressionField* createExpressionField(string const& caption, string* variable,
                                                     IEnum* variables);
[[nodiscard]] ExpressionField* createExpressionField(string const& caption, string* variable,
                                                     IEnum* variables, Session* session, uint32_t deviceId);
// The session's template variables of one kind (an index of TemplateVariableSet); no entries
// without a session or before the session has built them.
[[nodiscard]] IEnum* sessionTemplateVariables(Session* session, unsigned kind);
