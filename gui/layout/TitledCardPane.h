// TitledCardPane: a wizard's pages, one at a time and without tabs, under a dark banner with the
// current page's title. It answers the operations of every paged pane; those about tab states and
// saved state do nothing.
#pragma once

#include "gui/layout/PagedPane.h"
#include "runtime/Vector.h"

class TitledCardPane : public PagedPane {
 public:
  void* getInterface(uint32_t id) override;

  // addPage under the paged pane's name: a page without a window is ignored.
  void addTab(string const& title, IBase* page) override { addPage(title, page); }
  void addPage(string const& title, IBase* page);
  // Never past the last page or before the first.
  void selectNext(bool forward) override;
  // An index out of range leaves no page current.
  void select(int index) override;
  void setTabAvailable(int, bool) override {}
  int getCurrentIndex() const override { return current_; }
  int getTabCount() const override { return int(pages_.size()); }
  void setTabVisible(int, bool) override {}
  void removeAllTabs() override {}
  IDependee* changeEvent() override;
  void load(OldMessage const&) override {}
  void save(OldMessage&) override {}
  void layout() override;
  Point getPreferredSize(int widthHint, int heightHint) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  bool create(IBase* parent);
  // The banner's height; 0 while no page has a title.
  int titleHeight();

 protected:
  ~TitledCardPane() override = default;

 private:
  struct Page {
    string title;
    ref_ptr<IWindow> window;
  };
  void onPaint();

  vector<Page> pages_;
  int current_ = -1;
  bool titled_ = false;
  Point titleSize_;
};

// A shown TitledCardPane inside the parent; null when its window cannot be made.
[[nodiscard]] TitledCardPane* createTitledCardPane(IBase* parent);
