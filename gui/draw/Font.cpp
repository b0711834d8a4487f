// Font: deletes only the handles it owns.
#include "gui/draw/Font.h"

Font::~Font() {
  if (handle_ && owned_)
    DeleteObject(handle_);
}
