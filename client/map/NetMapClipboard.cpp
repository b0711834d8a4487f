// NetMapWindow's edits of the selection through the Confirmer: remove (elements and device
// dependencies in one batch), copy and paste of map elements, whether the clipboard can be
// pasted, and the selection of the selected items' neighbours.
#include "base/LogText.h"
#include "client/map/NetMapWindow.h"
#include "common/confirm/Confirmer.h"
#include "common/object/TypeRegistry.h"
#include "common/types/Device.h"
#include "common/xml/ObjectXml.h"
#include "common/xml/XmlStore.h"
#include "gui/control/Toolbar.h"
#include "gui/transfer/ClipboardTypeWatcher.h"
#include "message/Ids.h"
#include "runtime/Map.h"
#include "runtime/Ostream.h"

namespace {

// The types a map accepts from the clipboard.
bool mapType(ObjectInterface const* iface) {
  if (!iface)
    return false;
  string const& type = iface->typeName;
  return type == "Network Map Element" || type == "Device" || type == "Network" || type == "Link";
}

bool pasteableType(string const& strippedName) {
  return !strippedName.empty() && mapType(TypeRegistry::instance().findStrippedType(strippedName));
}

}  // namespace

void NetMapWindow::removeSelection() {
  vector<ref_ptr<MapElementDrawable>> sel = selection();
  Session* s = session();
  Confirmer* confirmer = s ? s->confirmer() : nullptr;
  AMirror* elements = s ? s->getMirror<NetworkMapElement>() : nullptr;
  AMirror* devices = s ? s->getMirror<Device>() : nullptr;
  if (sel.empty() || !confirmer || loading())
    return;
  // The child devices' edited copies first, so that a device whose several dependencies go at
  // once is sent once with all of them gone.
  map<uint32_t, ref_ptr<BaseObject>> children;
  for (ref_ptr<MapElementDrawable> const& d : sel) {
    if (d->kind() != map_kind::dependency || !devices)
      continue;
    auto* dep = static_cast<MapDependencyDrawable*>(d.get());
    MapNodeDrawable* parent = dep->parent();
    MapNodeDrawable* child = dep->child();
    if (!parent || !child)
      continue;
    uint32_t childId = child->element()->itemID;
    auto found = children.find(childId);
    if (found == children.end()) {
      BaseObject* mirrored = devices->find(childId);
      // A device gone from its mirror has no dependency left to edit.
      if (!mirrored)
        continue;
      ref_ptr<BaseObject> copy = devices->createObject();
      devices->copyObject(copy, mirrored);
      found = children.insert(childId, copy).position;
    }
    auto* device = static_cast<Device*>(found->value.get());
    vector<uint32_t> kept;
    for (uint32_t id : device->parentIDs) {
      if (id != parent->element()->itemID)
        kept.push_back(id);
    }
    device->parentIDs = kept;
  }
  // The element removals and the device edits go in one batch, so that the user is asked once
  // and the server applies them together. The removals go first: the Confirmer asks about a
  // batch by its first operation, and a selection that began with a dependency sent the removal
  // of the items after it without the question the configuration asks for.
  bool any = false;
  set<uint32_t> sent;
  for (ref_ptr<MapElementDrawable> const& d : sel) {
    if (d->kind() != map_kind::dependency && elements) {
      if (!any)
        confirmer->begin(nullptr, Confirmer::Done());
      any = true;
      confirmer->add(elements, ob::CMD_REMOVEOBJ, d->element(), 0);
    }
  }
  for (ref_ptr<MapElementDrawable> const& d : sel) {
    if (d->kind() == map_kind::dependency) {
      auto* dep = static_cast<MapDependencyDrawable*>(d.get());
      uint32_t childId = dep->child() ? dep->child()->element()->itemID : BaseObject::noId;
      auto found = children.find(childId);
      if (found == children.end() || sent.count(childId))
        continue;
      BaseObject* mirrored = devices->find(childId);
      if (!mirrored ||
          static_cast<Device*>(mirrored)->parentIDs == static_cast<Device*>(found->value.get())->parentIDs)
        continue;
      sent.insert(childId);
      if (!any)
        confirmer->begin(nullptr, Confirmer::Done());
      any = true;
      confirmer->add(devices, ob::CMD_SETOBJ, found->value, 0);
    }
  }
  if (any)
    confirmer->commitAsk(canvas_);
}

void NetMapWindow::copySelection() {
  Session* s = session();
  Confirmer* confirmer = s ? s->confirmer() : nullptr;
  AMirror* elements = s ? s->getMirror<NetworkMapElement>() : nullptr;
  if (!confirmer || !elements || loading())
    return;
  bool any = false;
  for (ref_ptr<MapElementDrawable> const& d : selection()) {
    if (d->kind() == map_kind::dependency)
      continue;
    if (!any)
      confirmer->begin(nullptr, Confirmer::Done());
    any = true;
    // The batch only names the elements. Removals in a copy are a cut, which the server carries
    // out: named by removals, "Copy" took the copied items off the map.
    confirmer->add(elements, ob::CMD_SETOBJ, d->element(), 0);
  }
  if (any)
    confirmer->commitCopy();
}

void NetMapWindow::updatePaste() {
  ClipboardTypeWatcher* watcher = getClipboardTypeWatcher();
  Clipboard* clipboard = getClipboard();
  // The watcher keeps the type of the last export document it saw; a clipboard that changed to
  // something else since then must not leave "Paste" on.
  bool now = !loading() && watcher && clipboard && pasteableType(watcher->getTypeName());
  if (now) {
    string text = clipboard->getText();
    now = text.size() < ClipboardTypeWatcher::maxWatchedBytes && beginsWithExportRoot(text);
  }
  pasteable_ = now;
  if (toolbar_)
    toolbar_->setItemEnabled(map_tool::paste, pasteable_);
}

void NetMapWindow::pasteClipboard() {
  Session* s = session();
  Confirmer* confirmer = s ? s->confirmer() : nullptr;
  Clipboard* clipboard = getClipboard();
  if (!confirmer || !clipboard || loading())
    return;
  updatePaste();
  if (!pasteable_)
    return;
  // Any program on the desktop fills the clipboard: the text is read under the same rules as
  // every document that lands here (no DOCTYPE or entities, bounded size), and a text the
  // parser refuses pastes nothing at all.
  string text = clipboard->getText();
  if (text.size() >= ClipboardTypeWatcher::maxWatchedBytes || !beginsWithExportRoot(text)) {
    cout << "map: the clipboard holds no export document to paste\n";
    return;
  }
  ref_ptr<XmlStore> store = xmlStoreFromText(text, ClipboardTypeWatcher::maxWatchedBytes);
  if (!store || !store->errorText().empty()) {
    cout << "map: the clipboard's document is refused: " << logSafe(store ? store->errorText() : string())
         << '\n';
    return;
  }
  confirmer->begin(nullptr, Confirmer::Done());
  // "Paste" is enabled by the document's first record; any program fills the clipboard, and a
  // record of another type after it (a tool of kind "execute", say) must not reach the server.
  confirmer->paste(store, mapId(), &mapType);
  confirmer->commit();
}

void NetMapWindow::selectAdjacent() {
  vector<ref_ptr<MapElementDrawable>> const& sel = selection();
  for (ref_ptr<MapElementDrawable> const& d : sel) {
    if (d->kind() != map_kind::node)
      return;
  }
  vector<ref_ptr<MapElementDrawable>> next = sel;
  set<MapElementDrawable*> in;
  for (ref_ptr<MapElementDrawable> const& d : sel)
    in.insert(d.get());
  for (ref_ptr<MapElementDrawable> const& d : sel) {
    auto* node = static_cast<MapNodeDrawable*>(d.get());
    for (MapLinkDrawable* link : node->links()) {
      MapNodeDrawable* other = link->fromNode() == node ? link->toNode()
                               : link->toNode() == node ? link->fromNode()
                                                        : nullptr;
      if (other && !in.count(other)) {
        in.insert(other);
        next.push_back(ref_ptr<MapElementDrawable>(other));
      }
    }
  }
  replaceSelection(next);
  onSelectionChanged();
  invalidateAll();
}
