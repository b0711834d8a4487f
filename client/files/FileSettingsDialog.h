// The settings window of a stored file: its name, type and size, and a preview of pictures and
// fonts.
#pragma once

#include "base/RefPtr.h"
#include "client/object/ObjectWindow.h"

class FontPreview;
class ImagePreview;

class FileSettingsDialog final : public ObjectWindow {
 public:
  FileSettingsDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);

  ImagePreview* imagePreview() const { return imagePreview_; }
  FontPreview* fontPreview() const { return fontPreview_; }

 protected:
  ~FileSettingsDialog() override;

 private:
  ref_ptr<ImagePreview> imagePreview_;
  ref_ptr<FontPreview> fontPreview_;
};
