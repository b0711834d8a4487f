// MultiView: a list-valued variable edited as one form row per element, each an element view with
// two small buttons that remove the element or insert one after it; the count is kept between a
// minimum and a maximum. The rows share the list's row label, which always stands on the first
// visible row (the empty list's tail row, or the first element's) and colours the whole list.
#pragma once

#include <cstdint>

#include "base/RefCounted.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "common/convert/ListConvertors.h"
#include "common/object/IConvertor.h"
#include "gui/control/IconButtons.h"
#include "gui/control/Label.h"
#include "gui/layout/FlowPane.h"
#include "gui/layout/FormPane.h"
#include "gui/view/IView.h"
#include "gui/view/ViewLabel.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

// Makes an element's view over a value cell; the argument is the factory's.
using ElementViewFunction = IView* (*)(string const& name, void* cell, IBase* argument);

class ViewFactory final : public RefCounted {
 public:
  ViewFactory(ElementViewFunction function, IBase* argument) : function_(function), argument_(argument) {}
  // A new view (count 0) over the cell.
  IView* create(string const& name, void* cell) { return function_(name, cell, argument_); }

 private:
  ElementViewFunction function_;
  ref_ptr<IBase> argument_;
};

class MultiView final : public RefCountedAs<IView> {
 public:
  static constexpr uint32_t noMinimum = 0xFFFFFFFF;
  static constexpr uint32_t noMaximum = 0;

  // The variable is the vector the adapter knows; it outlives the view.
  MultiView(string const& name, void* variable, IListAdapter* adapter, ViewFactory* factory, uint32_t minimum,
            uint32_t maximum);

  bool isValid() override;
  // "Too few elements" or "Too many elements" by the count, else the first invalid element's.
  void describeError(string& title, string& text, bool focus) override;
  IBase* createLabel(IBase* parent) override;
  // The parent must answer its FormPane (10). Answers the tail row, which the form puts in the
  // list's row with the label.
  IBase* createWidget(IBase* parent, IBase* label) override;
  // Shows the variable's elements; a variable longer than the maximum shows one element more,
  // and the list stays invalid until the user removes rows, so nothing is dropped unseen.
  void load() override;
  // Writes the shown elements in row order.
  void store() override;
  bool isChanged() override;
  void enable() override;
  void disable() override;
  bool isEnabled() override { return enableCount_ >= 0; }

  virtual void insertElement(unsigned index);
  virtual void removeElement(unsigned index);
  // The element whose row holds the buttons; the element count when none does.
  virtual unsigned indexOf(IconButtons* buttons) const;

  struct Element {
    ref_ptr<FlowPane> row;
    ref_ptr<IView> view;
    ref_ptr<IconButtons> buttons;
    void* cell;
    ref_ptr<Subscription> removeSubscription;
    ref_ptr<Subscription> insertSubscription;
    // The strip the buttons show (315, 316, 317 or 324); 0 without buttons.
    uint32_t strip;
  };
  vector<Element> const& elements() const { return elements_; }
  FlowPane* tailRow() const { return tail_; }
  IconButtons* tailButtons() const { return tailButtons_; }
  ViewLabel* getViewLabel() const { return label_; }
  uint32_t getLabelItem() const { return item_; }

 private:
  ~MultiView() override;
  // Enables each row's remove and insert by the count and shows the matching strip.
  void applyButtonsRule();
  bool outOfBounds() const;
  void refit();
  void onRemovePressed(IEvent* event);
  void onInsertPressed(IEvent* event);
  void userChanged();

  string name_;
  void* variable_;
  ref_ptr<IListAdapter> adapter_;
  ref_ptr<ViewFactory> factory_;
  uint32_t minimum_;
  uint32_t maximum_;
  ref_ptr<ViewLabel> label_;
  uint32_t item_ = 0;
  ref_ptr<FormPane> pane_;
  ref_ptr<FlowPane> tail_;
  ref_ptr<Label> tailSpace_;
  ref_ptr<IconButtons> tailButtons_;
  ref_ptr<Subscription> tailSubscription_;
  ref_ptr<EventListener> removeListener_;
  ref_ptr<EventListener> insertListener_;
  vector<Element> elements_;
  int enableCount_ = 0;
  bool loading_ = false;
};

// The factories: each answers a new view (count 0).
[[nodiscard]] MultiView* createMultiView(string const& name, void* variable, IListAdapter* adapter,
                                         ElementViewFunction function, IBase* argument, uint32_t minimum,
                                         uint32_t maximum);
// Elements are edit views of the convertor.
[[nodiscard]] MultiView* createMultiEditView(string const& name, void* variable, IListAdapter* adapter,
                                             IConvertor* element, uint32_t minimum, uint32_t maximum);
// Over a vector<uint32_t>.
[[nodiscard]] MultiView* createU32MultiEditView(string const& name, vector<uint32_t>* variable,
                                                IConvertor* element, uint32_t minimum, uint32_t maximum);
// Addresses (network byte order, non-zero), 0 to 30 of them.
[[nodiscard]] MultiView* createAddressListView(string const& name, vector<uint32_t>* variable);
// Addresses (network byte order, non-zero), each in an address edit that resolves a typed host
// name ("Lookup Address") and shows an address's name as its tooltip.
[[nodiscard]] MultiView* createAddressEditListView(string const& name, vector<uint32_t>* variable,
                                                   uint32_t minimum, uint32_t maximum);
// Read-only: info elements, no bounds and no buttons.
[[nodiscard]] MultiView* createMultiInfoView(string const& name, void* variable, IListAdapter* adapter,
                                             IConvertor* element);
