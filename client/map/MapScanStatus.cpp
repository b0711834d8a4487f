// The scan status of a map window, and the window's openers of its discovery dialog.
#include "client/map/MapScanStatus.h"

#include "base/Text.h"
#include "client/map/DiscoverDialog.h"
#include "client/map/LayoutDialog.h"
#include "client/map/NetMapWindow.h"
#include "client/panel/PanelWindow.h"
#include "common/session/Session.h"
#include "common/types/ClientDiscoverInfo.h"
#include "gui/layout/BorderPane.h"
#include "gui/window/WindowManager.h"

MapScanStatus::~MapScanStatus() = default;

void MapScanStatus::update(NetMapWindow* window, BaseObject const* removing) {
  Session* session = window ? window->session() : nullptr;
  AMirror* infos = session ? session->getMirror<ClientDiscoverInfo>() : nullptr;
  if (!window || !infos)
    return;
  text_ = string();
  int entries = 0;
  for (BaseObject* o = infos->next(nullptr); o; o = infos->next(o)) {
    auto const* info = static_cast<DiscoverInfo const*>(o);
    if (o == removing || info->netMapID != window->mapId() || !info->scanning)
      continue;
    if (!text_.empty())
      text_ += ", ";
    text_ += info->scanString;
    text_ += formatString(" (%u%%)", unsigned(info->scanProgress));
    if (entries < parts) {
      parts_[entries].text = text_;
      parts_[entries].progress = info->scanProgress;
    }
    ++entries;
  }
  for (int i = entries; i < parts; ++i) {
    parts_[i].text = string();
    parts_[i].progress = 0;
  }
  NetworkMap const* map = window->netMap();
  bool const report = map && map->reportScanning;
  if (report && !text_.empty() && !bar_ && window->pane()) {
    bar_ = createStatusBar(window->pane());
    if (bar_) {
      for (int i = 0; i < parts; ++i)
        bar_->addProgressItem(i, 100);
      window->pane()->setBottom(static_cast<IWindow*>(bar_->getWindow()));
      // Laid out at once: the parts' widths are shares of the bar's width.
      if (auto* paneWindow = static_cast<IWindow*>(window->pane()->getInterface(1)))
        paneWindow->layout();
    }
  }
  showParts(entries);
  if (dialog_ && dialog_->request()->layoutAfter)
    layoutWanted_ = true;
  if (text_.empty()) {
    if (dialog_ && scanSeen_) {
      scanSeen_ = false;
      if (layoutWanted_) {
        layoutWanted_ = false;
        ++layoutsStarted_;
        (void)openLayoutDialog(window, true);
      }
    }
  } else {
    scanSeen_ = true;
  }
  if ((!report || text_.empty()) && bar_) {
    ref_ptr<StatusBar> bar = bar_;
    bar_ = nullptr;
    if (window->pane())
      window->pane()->setBottom(nullptr);
    if (bar->getWindow())
      bar->getWindow()->destroy();
  }
}

void MapScanStatus::showParts(int entries) {
  int const shown = entries < parts ? entries : parts;
  // Before its first layout the bar has no width: five parts of ten characters then.
  int total = bar_ ? bar_->getWidthInChars() : 0;
  if (bar_ && total <= 0)
    total = parts * 10;
  for (int i = 0; i < parts; ++i) {
    parts_[i].width = i < shown && shown ? total / shown : 0;
    if (!bar_)
      continue;
    bar_->setText(i, parts_[i].text);
    bar_->setValue(i, parts_[i].progress);
    bar_->setWidth(i, parts_[i].width);
  }
}

void MapScanStatus::setDialog(DiscoverDialog* dialog) {
  dialog_ = dialog;
}

void MapScanStatus::clear() {
  dialog_ = nullptr;
  if (ref_ptr<StatusBar> bar = bar_) {
    bar_ = nullptr;
    if (bar->getWindow())
      bar->getWindow()->destroy();
  }
}

MapScanStatus* NetMapWindow::scanStatus() {
  if (!scanStatus_)
    scanStatus_ = new MapScanStatus;
  return scanStatus_;
}

void NetMapWindow::onDiscoverInfoChanged() {
  if (loading() || tornDown_)
    return;
  ref_ptr<NetMapWindow> hold = this;
  scanStatus()->update(this, discoverRemoving());
}

void NetMapWindow::openDiscovery(bool firstRun) {
  if (DiscoverDialog* dialog = openDiscoverDialog(session(), mapId(), firstRun))
    scanStatus()->setDialog(dialog);
}

void NetMapWindow::openLayout(bool autoStart) {
  (void)openLayoutDialog(this, autoStart);
}

void NetMapWindow::closeMapDialogs() {
  if (ref_ptr<MapScanStatus> status = scanStatus_) {
    scanStatus_ = nullptr;
    status->clear();
  }
  WindowManager* manager = session() ? sessionWindowManager(session()) : nullptr;
  if (!manager)
    return;
  if (auto* layout = static_cast<LayoutDialog*>(manager->find("layout dialog", mapId())))
    layout->close();
  if (auto* discover = static_cast<DiscoverDialog*>(manager->find("discover dialog", mapId())))
    discover->close();
}
