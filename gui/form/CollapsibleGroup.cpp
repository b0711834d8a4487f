// The collapsible group: its titled pane and inner pane, toggling with the views' enabling, and
// its open state loaded and stored with the form.
#include "gui/form/CollapsibleGroup.h"

#include "base/MemberListener.h"
#include "gui/control/Control.h"
#include "gui/form/FormRows.h"
#include "gui/view/OptView.h"

namespace {

constexpr uint32_t closedImage = 318;
constexpr uint32_t openImage = 319;

}  // namespace

CollapsibleGroup::CollapsibleGroup(ViewGroup* group, FormPane* parent, string const& title, bool* open)
    : group_(group), parent_(parent), open_(open) {
  // Both images are made with the first group and shared by all.
  Icon* closed = programImage(closedImage);
  (void)programImage(openImage);
  titled_ = createTitledPane(parent, title);
  if (!titled_)
    return;
  titled_->setImage(closed);
  clickSubscription_ =
      subscribe(titled_->clickEvent(), makeListener(this, &CollapsibleGroup::onTitleClicked));
  // Made inside the titled pane, the inner pane becomes its child.
  inner_ = createFormPane(titled_);
  if (inner_) {
    inner_->setMargins(3, 2, 0, 0);
    inner_->getWindow()->show(false);
  }
  if (parent)
    parent->insertWideRowAfter(titled_, nullptr);
}

CollapsibleGroup::~CollapsibleGroup() {
  clickSubscription_ = nullptr;
}

bool CollapsibleGroup::isOpen() const {
  return inner_ && inner_->getWindow()->hasVisibleStyle();
}

void CollapsibleGroup::addView(IView* view, string const& caption) {
  ref_ptr<IView> keep = view;
  if (!view)
    return;
  if (group_)
    group_->addView(view);
  views_.push_back(keep);
  placeViewRow(inner_, view, caption);
  // A closed group's views neither validate nor take input.
  if (!isOpen())
    view->disable();
}

void CollapsibleGroup::addOptView(bool* present, IView* view, string const& caption) {
  ref_ptr<OptView> optional = createOptView(present, string(), view, string());
  optionals_.push_back(Optional{present, optional});
  addView(optional, caption);
}

void CollapsibleGroup::addDependentView(IView* view, EnableGroup* group, string const& caption) {
  ref_ptr<IView> keep = view;
  addView(view, caption);
  if (group && view)
    group->addDependent(view);
}

void CollapsibleGroup::addDependentOptView(bool* present, IView* view, EnableGroup* group,
                                           string const& caption) {
  ref_ptr<OptView> optional = createOptView(present, string(), view, string());
  optionals_.push_back(Optional{present, optional});
  addDependentView(optional, group, caption);
}

void CollapsibleGroup::addSeparator() {
  placeSeparatorRow(inner_);
}

void CollapsibleGroup::toggle() {
  if (!inner_)
    return;
  ref_ptr<CollapsibleGroup> keep = this;
  vector<ref_ptr<IView>> views = views_;
  if (isOpen()) {
    titled_->setImage(programImage(closedImage));
    inner_->getWindow()->show(false);
    for (ref_ptr<IView> const& view : views)
      view->disable();
  } else {
    for (ref_ptr<IView> const& view : views)
      view->enable();
    titled_->setImage(programImage(openImage));
    inner_->getWindow()->show(true);
  }
}

void CollapsibleGroup::fitParent() {
  if (parent_ && parent_->getWindow())
    parent_->getWindow()->fitToScreen();
}

void CollapsibleGroup::onTitleClicked(IEvent*) {
  ref_ptr<CollapsibleGroup> keep = this;
  userToggled_ = true;
  toggle();
  fitParent();
}

void CollapsibleGroup::load() {
  bool wanted = false;
  for (Optional const& optional : optionals_)
    if (optional.present && *optional.present)
      wanted = true;
  if (!wanted && open_)
    wanted = *open_;
  if (inner_ && wanted != isOpen()) {
    toggle();
    fitParent();
  }
  userToggled_ = false;
}

void CollapsibleGroup::store() {
  userToggled_ = false;
  bool const open = isOpen();
  if (open_)
    *open_ = open;
  if (open)
    return;
  // Closing the group is how a person removes its optional settings: a load opens the group
  // whenever one of them is present, so a closed group that kept them would open again. The
  // form stores the group before the views inside it, and an optional view writes its flag from
  // the row it shows, so the views are switched to absent as well; clearing the flags alone was
  // undone by the views' own store a moment later.
  vector<Optional> optionals = optionals_;
  for (Optional const& optional : optionals) {
    FlowPane* shown = optional.view ? optional.view->presentRow() : nullptr;
    if (shown && shown->getWindow()->hasVisibleStyle())
      optional.view->setPresent(false);
    if (optional.present)
      *optional.present = false;
  }
}
