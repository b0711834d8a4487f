// The chart line view: the chart window over the chart's lines and the watch over its state.
#include "client/views/ChartLineView.h"

#include "client/object/Opener.h"
#include "common/session/Session.h"

ChartLineView::ChartLineView(Session* session, IBase* parent, ObjectList* collection)
    : PanelBase(parent), session_(session), chart_(dynamic_cast<Chart*>(collection)) {
  if (collection)
    chartId_ = collection->getId();
  drawer_ = new TimeChartDrawer(session);
  window_ =
      new ChartWindow(pane() ? static_cast<IBase*>(pane()) : parent, drawer_, [this] { openSettings(); });
  if (pane() && window_->border())
    pane()->setCenter(window_->border());
  source_ = new ChartObjectLineSource(session, drawer_, chartId_);
  window_->save(saved_);
  timer_ = new Timer(stateCheckMs, [this] { checkState(); });
}

ChartLineView::~ChartLineView() {
  timer_ = nullptr;
  source_ = nullptr;
  if (pane())
    pane()->setCenter(nullptr);
  window_ = nullptr;
  drawer_ = nullptr;
}

string ChartLineView::getTitle() {
  // The chart's current name: the mirror's object follows renames, the collection may not.
  if (session_ && chartId_ != BaseObject::noId) {
    if (AMirror* charts = session_->getMirror<Chart>()) {
      if (BaseObject* chart = charts->find(chartId_))
        return *static_cast<string*>(BaseObject::nameMember(chart));
    }
  }
  return chart_ ? *static_cast<string*>(BaseObject::nameMember(chart_.get())) : string("Chart");
}

void ChartLineView::load(OldMessage const& message) {
  saved_ = message;
  window_->load(message);
  PanelBase::load(message);
}

void ChartLineView::save(OldMessage& message) {
  window_->save(message);
  PanelBase::save(message);
  saved_ = message;
}

void ChartLineView::checkState() {
  timer_ = new Timer(stateCheckMs, [this] { checkState(); });
  OldMessage now;
  window_->save(now);
  // Only the keys the window writes are compared: the last state may also hold the panel's.
  bool differs = false;
  now.forEach([&](string const& key, string const& value) {
    string const* before = saved_.find(key);
    if (!before || *before != value)
      differs = true;
  });
  if (!differs)
    return;
  saved_ = now;
  ref_ptr<ChartLineView> self = this;
  fireStateChanged();
}

void ChartLineView::openSettings() {
  Opener* opener = session_ ? findOpener(session_) : nullptr;
  AMirror* charts = session_ ? session_->getMirror<Chart>() : nullptr;
  if (opener && charts && chartId_ != BaseObject::noId)
    opener->openId(charts, chartId_, paneWindow());
}
