// The file's settings: the rows and the preview by type.
#include "client/files/FileSettingsDialog.h"

#include "client/files/FilePreviews.h"
#include "client/files/FileTypes.h"
#include "client/files/SoundFileField.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "gui/form/Form.h"
#include "gui/layout/FormPane.h"
#include "gui/view/EditViews.h"
#include "gui/view/HeadingRow.h"
#include "gui/view/InfoViews.h"

// Fills the form with name, type and size rows, then adds at most one preview, chosen by the
// file's type: a sound field, an image canvas or a font canvas. Other types get the rows alone.
// The previews are held by reference, and loadForm comes last so that it finds the views added
// here.
FileSettingsDialog::FileSettingsDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, false, false, true, true) {
  auto* file = static_cast<File*>(editObject());
  if (Form* f = form()) {
    f->addView(createTextView("Name", static_cast<string*>(BaseObject::nameMember(file)), 1, 0xFFFFFFFF));
    f->addView(createEnumInfoView("Type", &file->type, getMapEntryEnum(fileTypeNames)));
    f->addView(createIntegerInfoView("Size", &file->size, 10), "b");
    if (file->type == filetype::sound) {
      // The sound field keeps this address and reads the id through it when its widget is created,
      // so the id sits in a member and not in a local of the constructor.
      soundId_ = file->getId();
      soundField_ = createSoundFileField(session, "Preview", &soundId_, true);
      f->addView(soundField_);
    }
    FormPane* rows = f->getFormPane();
    // The two canvases need the form's pane as their parent, so without a pane even the heading is
    // left out. The sound field above is a view and does not depend on it.
    if (rows && (file->type == filetype::image || file->type == filetype::font)) {
      f->addView(createHeadingRow("Preview", nullptr));
      if (file->type == filetype::image) {
        imagePreview_ = createImagePreview(rows, session ? session->fileOperator() : nullptr);
        if (imagePreview_) {
          imagePreview_->setFile(file);
          f->addWideRow(static_cast<IWindowHandler*>(imagePreview_.get()));
        }
      } else {
        fontPreview_ = createFontPreview(rows, session);
        if (fontPreview_) {
          fontPreview_->setFile(file);
          f->addWideRow(static_cast<IWindowHandler*>(fontPreview_.get()));
        }
      }
    }
  }
  loadForm();
}

FileSettingsDialog::~FileSettingsDialog() {
  imagePreview_ = nullptr;
  fontPreview_ = nullptr;
  soundField_ = nullptr;
}
