// ImageFileField: the form row that picks a stored picture: a choice among the image files (or
// "none"), an "Images" button that raises the list of image files, and a preview of the choice.
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "client/files/ImagePreview.h"
#include "common/session/Session.h"
#include "gui/control/Toolbar.h"
#include "gui/layout/BorderPane.h"
#include "gui/layout/FlowPane.h"
#include "gui/view/EnumComboView.h"
#include "gui/view/IView.h"

class ImageFileField final : public RefCountedAs<IView> {
 public:
  static constexpr int imagesId = 1;

  ImageFileField(Session* session, string const& caption, uint32_t* variable);

  bool isValid() override { return choice_->isValid(); }
  // None for an empty caption.
  IBase* createLabel(IBase* parent) override;
  IBase* createWidget(IBase* parent, IBase* label) override;
  void load() override;
  void store() override { choice_->store(); }
  bool isChanged() override { return choice_->isChanged(); }
  void enable() override { choice_->enable(); }
  void disable() override { choice_->disable(); }
  bool isEnabled() override { return choice_->isEnabled(); }

  EnumComboView* choice() const { return choice_; }
  ImagePreview* preview() const { return preview_; }
  Toolbar* toolbar() const { return toolbar_; }

 private:
  ~ImageFileField() override = default;
  void onChoice(IEvent* event);
  void onImages(IEvent* event);

  ref_ptr<Session> session_;
  string caption_;
  ref_ptr<AMirror> files_;
  ref_ptr<EnumComboView> choice_;
  ref_ptr<BorderPane> pane_;
  ref_ptr<FlowPane> row_;
  ref_ptr<Toolbar> toolbar_;
  ref_ptr<ImagePreview> preview_;
  ref_ptr<SubscriptionList> subscriptions_;
};

[[nodiscard]] ImageFileField* createImageFileField(Session* session, string const& caption,
                                                   uint32_t* variable);
