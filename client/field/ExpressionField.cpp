// The expression field: its edit and insert toolbar, the variable menu, the OID choosers over
// the MIB or a device walk, and the text insertion.
#include "client/field/ExpressionField.h"

#include "base/MemberListener.h"
#include "base/Subscription.h"
#include "client/mib/OidTree.h"
#include "client/panel/PanelWindow.h"
#include "client/snmpwalk/SnmpDeviceWalker.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/TextConvertors.h"
#include "common/session/Session.h"
#include "common/template/TemplateVariables.h"
#include "gui/control/Edit.h"
#include "gui/control/Menu.h"
#include "gui/control/Toolbar.h"
#include "gui/draw/GdiObjects.h"
#include "gui/layout/BorderPane.h"
#include "gui/table/ColumnFactories.h"
#include "gui/view/EditView.h"
#include "gui/view/EnumMenu.h"
#include "gui/view/ViewLabel.h"
#include "gui/window/IWindow.h"
#include "runtime/UtfCodec.h"

namespace {

// A MIB path ends in the scalar instance ".0"; a walk's path is the OID itself.
constexpr char const expressionScalarInstance[] = ".0";
constexpr uint32_t expressionMaxPathParts = 128;

// The byte offset in UTF-8 text of a position the edit counts in UTF-16 units. A position inside
// a character (between the halves of a surrogate pair) moves to the character's end; one past the
// end is the end.
unsigned expressionByteOffset(string const& text, unsigned units) {
  auto const* begin = reinterpret_cast<unsigned char const*>(text.c_str());
  unsigned char const* at = begin;
  unsigned char const* end = begin + text.size();
  unsigned counted = 0;
  while (at < end && counted < units) {
    char16_t pair[2];
    counted += utf::encodeUtf16(utf::decodeUtf8(at, end), pair);
  }
  return unsigned(at - begin);
}

}  // namespace

ExpressionField::ExpressionField(string const& caption, string* variable, IEnum* variables, Session* session,
                                 uint32_t deviceId)
    : caption_(caption), variable_(variable), variables_(variables), session_(session), deviceId_(deviceId) {
  if (session)
    mib_ = session->getMirror<MibNode>();
}

ExpressionField::~ExpressionField() {
  pending_ = nullptr;
  if (chooser_ && chooser_->isOpen())
    chooser_->close();
}

EditView* ExpressionField::editView() const {
  return static_cast<EditView*>(inner_.get());
}

IBase* ExpressionField::createLabel(IBase* parent) {
  if (caption_.empty())
    return nullptr;
  return createViewLabel(parent, caption_ + ":");
}

IBase* ExpressionField::createWidget(IBase* parent, IBase* label) {
  pane_ = createBorderPane(parent, 0, 0);
  if (!pane_)
    return nullptr;
  subscriptions_ = createSubscriptionList();
  ref_ptr<Font> font = createFont(11, false, true, 0);
  inner_ = createEditView(caption_, &copy_, newTextConvertor(0, 0xFFFFFFFF), 30, 5, false, font);
  if (IBase* widget = inner_->createWidget(pane_, label))
    pane_->setCenter(widget);
  toolbar_ = createToolbar(pane_, false);
  if (toolbar_) {
    toolbar_->addItem(insertVariableItem, "Insert Variable", nullptr, nullptr, "");
    toolbar_->setItemDropDown(insertVariableItem, true);
    subscriptions_->add(toolbar_->itemEvent(insertVariableItem),
                        makeListener(this, &ExpressionField::showVariables));
    if (session_) {
      toolbar_->addItem(insertOidItem, "Insert Oid", nullptr, nullptr, "");
      toolbar_->addItem(functionsItem, "Functions...", nullptr, nullptr, "");
      struct Run final : public RefCountedAs<EventListener> {
        Run(ExpressionField* f, int item) : field(f), item(item) {}
        void onEvent(IEvent*) override {
          if (item == insertOidItem)
            field->chooseOid();
          else
            field->openFunctions();
        }
        // The field holds the subscriptions, and with them this listener.
        ExpressionField* field;
        int item;
      };
      subscriptions_->add(toolbar_->itemEvent(insertOidItem), new Run(this, insertOidItem));
      subscriptions_->add(toolbar_->itemEvent(functionsItem), new Run(this, functionsItem));
    }
    pane_->setTop(static_cast<IWindowHandler*>(toolbar_.get()));
  }
  return static_cast<IBase*>(static_cast<Pane*>(pane_.get()));
}

void ExpressionField::load() {
  copy_ = *variable_;
  if (inner_)
    inner_->load();
}

void ExpressionField::store() {
  if (inner_)
    inner_->store();
  *variable_ = copy_;
}

void ExpressionField::refresh() {
  copy_ = *variable_;
  if (inner_)
    inner_->refresh();
}

void ExpressionField::insertText(string const& text) {
  EditView* view = editView();
  Edit* edit = view ? view->getEdit() : nullptr;
  if (!edit)
    return;
  int start = 0;
  int end = 0;
  edit->getSelection(&start, &end);
  // The edit counts its selection in UTF-16 units, the text is UTF-8: cutting the text at the
  // unit positions put the insertion in the wrong place, or split a character into two U+FFFD
  // that "Apply" stored, as soon as a non-ASCII character stood before the caret.
  string current = view->getText();
  unsigned from = expressionByteOffset(current, start < 0 ? 0u : unsigned(start));
  unsigned to = end < 0 ? from : expressionByteOffset(current, unsigned(end));
  if (to < from)
    to = from;
  string replaced = current.substr(0, from) + text + current.substr(to);
  unsigned firstUnit = utf::utf8ToUtf16Units(current.c_str(), from, nullptr);
  unsigned insertedUnits = utf::utf8ToUtf16Units(text.c_str(), text.size(), nullptr);
  // The edit's own change notice marks the label; setText would mark it unchanged.
  edit->setText(replaced);
  edit->setSelection(int(firstUnit), int(firstUnit + insertedUnits));
  if (ViewLabel* label = view->getViewLabel())
    label->setState(view->getLabelItem(), LabelState::Changed);
}

void ExpressionField::showVariables(IEvent* event) {
  if (!variables_)
    return;
  auto* pressed = static_cast<ToolbarEvent*>(event);
  ref_ptr<IMenu> menu = createEnumMenu(variables_);
  pending_ = showPopupMenu(menu, makeListener(this, &ExpressionField::onVariableChosen),
                           pressed ? pressed->getPoint() : Point{}, 0);
}

void ExpressionField::onVariableChosen(IEvent* event) {
  auto* chosen = static_cast<MenuEvent*>(event);
  unsigned item = chosen ? chosen->getItemId() : 0;
  if (item == 0)
    return;
  insertVariable(item);
}

void ExpressionField::insertVariable(uint32_t id) {
  if (!active() || !variables_)
    return;
  BaseObject* variable = variables_->find(id);
  if (!variable)
    return;
  insertText("[" + variables_->entryName(variable) + "]");
}

void ExpressionField::insertExpression(string const& path) {
  insertText("[oid(\"" + path + "\")]");
}

void ExpressionField::insertOid(MibNode* node) {
  if (!active() || !node || !mib_)
    return;
  vector<string> names;
  // Each node is looked up again, and the chain stops at an OID's length: a cycle in the
  // server's MIB inserts nothing instead of walking for ever.
  for (MibNode* at = node; at;) {
    if (names.size() >= expressionMaxPathParts)
      return;
    names.push_back(at->name());
    if (at->parentID == BaseObject::noId)
      break;
    at = dynamic_cast<MibNode*>(mib_->find(at->parentID));
    if (!at)
      return;
  }
  string path;
  for (uint32_t i = names.size(); i > 0; --i) {
    path += names[i - 1];
    if (i > 1)
      path += ".";
  }
  insertExpression(path + expressionScalarInstance);
}

void ExpressionField::insertWalkResult(SnmpWalkResult* row) {
  if (!active() || !row || !walker_)
    return;
  LocalEnum<SnmpWalkResult>* tree = walker_->treeRows();
  vector<string> names;
  for (SnmpWalkResult* at = row; at;
       at = at->parentId == BaseObject::noId ? nullptr : tree->find(at->parentId)) {
    if (names.size() >= expressionMaxPathParts)
      return;
    // A value row's name carries "=value": the path takes the part before it.
    string name = at->name();
    if (at->valueRow) {
      unsigned equals = name.find('=');
      if (equals != string::npos)
        name.resize(equals);
    }
    names.push_back(name);
  }
  string path;
  for (uint32_t i = names.size(); i > 0; --i) {
    path += names[i - 1];
    if (i > 1)
      path += ".";
  }
  insertExpression(path);
}

void ExpressionField::chooseOid() {
  if (!active() || !session_)
    return;
  IWindow* parent = pane_ ? pane_->getWindow() : nullptr;
  ref_ptr<ExpressionField> self = this;
  if (deviceId_ == BaseObject::noId) {
    chooser_ = selectOid(parent, session_, [self](MibNode* node) { self->insertOid(node); });
    return;
  }
  walker_ = new SnmpDeviceWalker(session_, deviceId_, BaseObject::noId);
  ref_ptr<IEnum> tree = walker_->treeEnum();
  chooser_ = new OidTree(parent, tree, OidTree::Listener(), oidChooserSettings(),
                         createTextColumn(memberAccess<&SnmpWalkResult::treeText>()));
  chooser_->setRowListener(
      [self](BaseObject* row) { self->insertWalkResult(dynamic_cast<SnmpWalkResult*>(row)); });
}

void ExpressionField::openFunctions() {
  AMirror* functions = session_ ? session_->getMirror<Function>() : nullptr;
  if (!functions)
    return;
  uint32_t id = functions->getId();
  if (id == BaseObject::noId && functions->path().size() == 2)
    id = functions->path()[1];
  if (id != BaseObject::noId)
    (void)openPanelWindow(session_, id);
}

ExpressionField* createExpressionField(string const& caption, string* variable, IEnum* variables) {
  return new ExpressionField(caption, variable, variables, nullptr, BaseObject::noId);
}

ExpressionField* createExpressionField(string const& caption, string* variable, IEnum* variables,
                                       Session* session, uint32_t deviceId) {
  return new ExpressionField(caption, variable, variables, session, deviceId);
}

IEnum* sessionTemplateVariables(Session* session, unsigned kind) {
  TemplateVariableSet* set = session ? session->getTemplateVars() : nullptr;
  TemplateVariables* list = set && kind < TemplateVariableSet::count ? set->at(kind) : nullptr;
  return list ? static_cast<IEnum*>(list) : emptyEnum();
}
