// TitledCardPane: pages, the title banner and their layout.
#include "gui/layout/TitledCardPane.h"

#include <algorithm>

#include "base/Dependee.h"
#include "gui/draw/BitmapDC.h"
#include "gui/draw/DC.h"
#include "gui/draw/GdiObjects.h"
#include "gui/layout/LayoutPass.h"
#include "gui/layout/Pane.h"
#include "gui/window/DeferredPositions.h"
#include "gui/window/WindowClasses.h"

// Stacks pages in one area below an optional title banner and shows the one at current_, or none
// at -1. addPage fills pages_; select swaps the visible page, moves the focus and repaints the
// banner. titleHeight is the shared measure: layout, getPreferredSize and onPaint all derive the
// banner's room from it.
void* TitledCardPane::getInterface(uint32_t id) {
  return id == iid::window ? static_cast<IWindow*>(window_.get()) : nullptr;
}

bool TitledCardPane::create(IBase* parent) {
  window_ = createPaneWindow(parent, this, false);
  if (!window_)
    return false;
  window_->show(true);
  return true;
}

TitledCardPane* createTitledCardPane(IBase* parent) {
  auto* pane = new TitledCardPane;
  return madeOrNull(pane, pane->create(parent));
}

IDependee* TitledCardPane::changeEvent() {
  return nullDependee();
}

void TitledCardPane::addPage(string const& title, IBase* page) {
  IWindow* window = windowOf(page);
  // A page without a window is skipped and takes no index, so the next page added gets the number
  // it would have had.
  if (!window)
    return;
  pages_.push_back(Page{title, window});
  if (current_ == -1)
    current_ = 0;
  // One titled page gives every page the banner, even those with an empty title.
  if (!title.empty())
    titled_ = true;
  window->show(int(pages_.size()) - 1 == current_);
}

void TitledCardPane::select(int index) {
  if (index == current_)
    return;
  if (current_ >= 0 && current_ < int(pages_.size()))
    pages_[unsigned(current_)].window->show(false);
  if (index < 0 || index >= int(pages_.size())) {
    current_ = -1;
    return;
  }
  current_ = index;
  IWindow* page = pages_[unsigned(index)].window;
  page->show(true);
  page->setFocus();
  if (window_)
    window_->invalidate(false);
}

void TitledCardPane::selectNext(bool forward) {
  // There is no wrapping: forward from the last page does nothing, and forward from -1 reaches
  // page 0.
  int next = current_ + (forward ? 1 : -1);
  if (next >= 0 && next < int(pages_.size()))
    select(next);
}

int TitledCardPane::titleHeight() {
  if (!titled_)
    return 0;
  // Measured once over all titles, so the banner keeps its height from page to page. A largest
  // text of 60 by 16 gives 74 by 26. Without a window or DC the size stays empty and the next call
  // tries again.
  if (titleSize_ == Point{} && window_) {
    ref_ptr<DC> dc = createWindowDC(window_);
    if (dc) {
      dc->selectFont(getDefaultFont());
      Point largest;
      for (Page const& page : pages_)
        largest = largest.max(dc->getTextExtent(page.title));
      titleSize_ = Point{largest.x + 14, largest.y + 10};
    }
  }
  return titleSize_.y;
}

Point TitledCardPane::getPreferredSize(int widthHint, int heightHint) {
  LayoutPass pass;
  // This call also fills titleSize_, which the last maximum needs. With a title of 26 and a height
  // hint of 200, the pages are asked about 174; a 300 by 150 page gives 300 by 176.
  int title = titleHeight();
  if (isConcreteHint(heightHint))
    heightHint = std::max(heightHint - title, 0);
  Point largest;
  for (Page const& page : pages_)
    largest = largest.max(preferredSizeOf(page.window, widthHint, heightHint));
  Point size = Point{largest.x, largest.y + title}.max(titleSize_);
  return size.min(Point{unboundedSize, unboundedSize});
}

void TitledCardPane::layout() {
  if (!window_)
    return;
  LayoutPass pass;
  Rect area = Rect::fromSize(window_->getClientRect().size());
  area.top = titleHeight();
  ref_ptr<DeferredPositions> batch = createDeferredPositions();
  // Every page gets the area, hidden ones included, so select has only to show one.
  for (Page const& page : pages_)
    page.window->setRect(batch, area, 0);
}

void TitledCardPane::onPaint() {
  ref_ptr<DC> paint = createPaintDC(window_);
  if (!paint)
    return;
  Rect client = Rect::fromSize(window_->getClientRect().size());
  ref_ptr<DC> dc = createBitmapDC(paint, client);
  if (!dc)
    return;
  ref_ptr<Brush> face = createSolidBrush(Color(COLOR_BTNFACE));
  dc->fillRect(client, face);
  if (!titled_)
    return;
  ref_ptr<Brush> banner = createSolidBrush(Color(COLOR_BTNSHADOW));
  dc->fillRect(Rect(Point{2, 2}, Point{client.width() - 4, titleHeight() - 8}), banner);
  if (current_ >= 0 && current_ < int(pages_.size())) {
    dc->selectFont(getDefaultFont());
    dc->setBkMode(TRANSPARENT);
    dc->setTextColor(Color::rgb(255, 255, 255));
    dc->textOut(6, 5, pages_[unsigned(current_)].title);
  }
}

bool TitledCardPane::onMessage(UINT msg, WPARAM, LPARAM, LRESULT* result) {
  if (!window_)
    return false;
  if (msg == WM_SETFOCUS) {
    if (current_ >= 0 && current_ < int(pages_.size()))
      pages_[unsigned(current_)].window->setFocus();
    return false;
  }
  if (msg == WM_PAINT) {
    onPaint();
    *result = 0;
    return true;
  }
  return false;
}
