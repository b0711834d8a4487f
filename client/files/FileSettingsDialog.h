// The settings window of a stored file: its name, type and size, and a preview of pictures and
// fonts.
#pragma once

#include "base/RefPtr.h"
#include "client/object/ObjectWindow.h"

class FontPreview;
class ImagePreview;
class SoundFileField;

class FileSettingsDialog final : public ObjectWindow {
 public:
  FileSettingsDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);

  ImagePreview* imagePreview() const { return imagePreview_; }
  FontPreview* fontPreview() const { return fontPreview_; }
  SoundFileField* soundField() const { return soundField_; }

 protected:
  ~FileSettingsDialog() override;

 private:
  ref_ptr<ImagePreview> imagePreview_;
  ref_ptr<FontPreview> fontPreview_;
  ref_ptr<SoundFileField> soundField_;
  // The previewed sound's id, bound to the sound field.
  uint32_t soundId_ = 0xFFFFFFFF;
};
