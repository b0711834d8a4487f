// The scan status of a map window, and the window's openers of its discovery dialog.
#include "client/map/MapScanStatus.h"

#include <utility>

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
  if (report && !text_.empty() && !bar_) {
    // Below the find bar, in a place of its own: sharing the pane's one bottom slot, the find bar
    // and the status bar pushed each other out of the layout.
    if (BorderPane* column = window->bottomColumn()) {
      bar_ = createStatusBar(column);
      if (bar_) {
        for (int i = 0; i < parts; ++i)
          bar_->addProgressItem(i, 100);
      }
      // Laid out at once: the parts' widths are shares of the bar's width.
      window->setBottomBar(NetMapWindow::BottomPlace::scanStatus,
                           bar_ ? static_cast<IWindow*>(bar_->getWindow()) : nullptr);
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
        window->openLayout(true);
      }
    }
  } else {
    scanSeen_ = true;
  }
  if ((!report || text_.empty()) && bar_) {
    ref_ptr<StatusBar> bar = bar_;
    bar_ = nullptr;
    window->setBottomBar(NetMapWindow::BottomPlace::scanStatus, nullptr);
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
  WindowManager* manager = session() ? sessionWindowManager(session()) : nullptr;
  bool const existed = manager && manager->find("discover dialog", mapId());
  DiscoverDialog* dialog = openDiscoverDialog(session(), mapId(), firstRun);
  if (!dialog)
    return;
  scanStatus()->setDialog(dialog);
  // A window owns only the dialog it made: one raised here belongs to the window that opened it.
  if (!existed && !embedded_)
    discoverDialog_ = dialog;
}

void NetMapWindow::openLayout(bool autoStart) {
  (void)openLayoutDialog(this, autoStart);
}

void NetMapWindow::closeMapDialogs() {
  if (ref_ptr<MapScanStatus> status = scanStatus_) {
    scanStatus_ = nullptr;
    status->clear();
  }
  // Only the dialogs this window opened, and only while they are still open. Closing every
  // dialog of the map id closed those of other windows of the map too: the tooltip's embedded
  // preview, going with its tooltip, stopped a running layout and threw away typed discovery
  // settings in the real window. A layout dialog belongs to the window it lays out.
  ref_ptr<DiscoverDialog> discover = std::move(discoverDialog_);
  WindowManager* manager = session() ? sessionWindowManager(session()) : nullptr;
  if (!manager)
    return;
  auto* layout = static_cast<LayoutDialog*>(manager->find("layout dialog", mapId()));
  if (layout && layout->window() == this)
    layout->close();
  if (discover && manager->find("discover dialog", mapId()) == static_cast<void*>(discover.get()))
    discover->close();
}
