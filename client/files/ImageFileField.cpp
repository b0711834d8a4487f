// The image choice row: the choice, the "Images" button and the preview.
#include "client/files/ImageFileField.h"

#include "base/MemberListener.h"
#include "client/files/FileListView.h"
#include "client/files/FileTypes.h"
#include "common/filter/FilteredEnum.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/EnumCombinators.h"
#include "gui/control/Control.h"
#include "gui/view/ViewLabel.h"

// Joins a choice of image files to a preview that follows it. The choice holds the value and is
// bound to the caller's variable; after a load and at each change event, onChoice looks the chosen
// id up in the session's file mirror and passes the file to the preview. The widgets are made in
// createWidget, and until then there is no preview to update.
ImageFileField::ImageFileField(Session* session, string const& caption, uint32_t* variable)
    : session_(session), caption_(caption) {
  files_ = session ? session->getMirror<File>() : nullptr;
  // Without a session or a mirror the choice still gets an enumeration, which then has only the
  // "none" entry with the value noId.
  IEnum* images =
      files_ ? filterEnum(files_, filterEquals(memberAccess<&File::type>(), filetype::image)) : emptyEnum();
  choice_ =
      createEnumComboView(caption, variable, createEnumWithEntry(images, BaseObject::noId, "none"), true);
}

IBase* ImageFileField::createLabel(IBase* parent) {
  return caption_.empty() ? nullptr : createViewLabel(parent, caption_ + ":");
}

IBase* ImageFileField::createWidget(IBase* parent, IBase* label) {
  subscriptions_ = createSubscriptionList();
  pane_ = createBorderPane(parent, 0, 0);
  if (!pane_)
    return nullptr;
  row_ = createFlowPane(pane_->getWindow(), 0);
  if (row_) {
    pane_->setTop(row_);
    IBase* widget = choice_->createWidget(row_->getWindow(), label);
    // The widget comes back as a plain IBase, so it joins the row only if it answers to the window
    // interface.
    if (auto* w = widget ? static_cast<IWindow*>(widget->getInterface(iid::window)) : nullptr)
      row_->add(w);
    toolbar_ = createToolbar(row_->getWindow(), false);
    if (toolbar_) {
      toolbar_->addIconItem(imagesId, "Images", programImage(2014), nullptr);
      row_->add(toolbar_->getWindow());
      subscriptions_->add(toolbar_->itemEvent(imagesId), makeListener(this, &ImageFileField::onImages));
    }
  }
  preview_ = createImagePreview(pane_->getWindow(), session_ ? session_->fileOperator() : nullptr);
  if (preview_)
    pane_->setCenter(static_cast<IWindowHandler*>(preview_.get()));
  subscriptions_->add(choice_->changeEvent(), makeListener(this, &ImageFileField::onChoice));
  return pane_;
}

void ImageFileField::load() {
  choice_->load();
  // Called directly so that the preview shows the loaded value without depending on a change event
  // from the choice.
  onChoice(nullptr);
}

void ImageFileField::onChoice(IEvent*) {
  if (!preview_)
    return;
  uint32_t id = choice_->getValue();
  // "none" has the value noId and clears the preview with a null file, as a missing mirror does.
  preview_->setFile(files_ && id != BaseObject::noId ? static_cast<File*>(files_->find(id)) : nullptr);
}

void ImageFileField::onImages(IEvent*) {
  openImagesView(session_);
}

ImageFileField* createImageFileField(Session* session, string const& caption, uint32_t* variable) {
  return new ImageFileField(session, caption, variable);
}
