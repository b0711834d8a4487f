// What views share: the texts of a conversion error.
#include "gui/view/IView.h"

void conversionError(string const& name, IConvertor const* convertor, string& title, string& text) {
  title = string("Error in ") + name;
  text = title + " - " + convertor->typeName() + " expected";
}
