// FontPreview: a child canvas showing a stored font file at the usual sizes, through the face
// the session's font manager made of it; "No preview" for a file it did not load.
#pragma once

#include "base/RefPtr.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "gui/control/Control.h"
#include "runtime/Vector.h"

class FontPreview final : public Control {
 public:
  FontPreview(IBase* parent, Session* session);

  void setFile(File* file);
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  Point getPreferredSize(int widthHint, int heightHint) override;

  // Whether the font manager has a face for the file.
  [[nodiscard]] bool hasFace();
  // The lines drawn with a face, in order.
  static vector<string> sampleLines();

 protected:
  ~FontPreview() override = default;

 private:
  void paint();

  ref_ptr<Session> session_;
  ref_ptr<File> file_;
};

[[nodiscard]] FontPreview* createFontPreview(IBase* parent, Session* session);
