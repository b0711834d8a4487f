// ImagePreview: a child canvas showing a stored picture, fetched through the session's file
// operator and drawn scaled down to fit its sunken frame and centred. The picture reaches the
// decoders only through the drawing library's guarded loader; what it cannot read shows "No
// preview". The picture helper reads and draws it off the GUI thread ("Loading..." meanwhile).
// A preview that goes while its file is pending gets no callback.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "common/files/FileOperator.h"
#include "common/object/gen/TypeClasses.h"
#include "drawing/Image.h"
#include "gui/control/Control.h"
#include "runtime/String.h"

// Where a picture of the size goes in the inner rectangle: scaled by the smaller ratio over the
// sides that do not fit (rounded), else at its own size; centred.
Rect fitPreviewImage(Point image, Rect const& inner);

class ImagePreview final : public Control {
 public:
  ImagePreview(IBase* parent, FileOperator* files);

  // The file shown, or none; a new request for its local copy.
  void setFile(File* file);
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  Point getPreferredSize(int widthHint, int heightHint) override;

  // What the preview shows now: a picture (its size non-zero) or the text.
  Point imageSize() const { return imageSize_; }
  // The file's copy or the picture's size is still to come.
  bool pending() const { return request_ != nullptr || (image_ && image_->state() == PictureState::pending); }
  // The picture's place is known and the helper's rendering for it is still to come: until it
  // arrives the preview shows its face only.
  bool awaitingRendering() const;
  string statusText() const;
  // Where the picture is drawn in the window (empty without one).
  Rect imageRect() const;

 protected:
  ~ImagePreview() override = default;

 private:
  void onFile(string const& path);
  void onImageChanged();
  // Asks for the rendering where the picture goes now, before the paint that needs it.
  void prepareRendering();
  void paint();

  ref_ptr<FileOperator> files_;
  ref_ptr<File> file_;
  ref_ptr<IBase> request_;
  ref_ptr<PictureFile> image_;
  ref_ptr<IBase> imageWatch_;
  Point imageSize_;
  // Bumped at every setFile: an answer for an earlier file is dropped.
  uint32_t generation_ = 0;
};

[[nodiscard]] ImagePreview* createImagePreview(IBase* parent, FileOperator* files);
