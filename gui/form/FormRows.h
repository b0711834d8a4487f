// How a view becomes rows of a FormPane: its label in the label column, its widget beside it and a
// caption after the widget; a view with only a label fills a wide row. Shared by the form, its
// sections and its collapsible groups, which all place their views the same way.
#pragma once

#include "gui/layout/FormPane.h"
#include "gui/view/IView.h"
#include "runtime/String.h"

// Makes the view's label and widget in the pane and appends them at the end of the pane. A
// caption is shown only in a row that has a label.
void placeViewRow(FormPane* pane, IView* view, string const& caption);
// Appends the widget with the view's label (no caption); the view's own widget is not made.
void placeViewRowWithWidget(FormPane* pane, IView* view, IBase* widget);
// Appends a horizontal separator as a wide row.
void placeSeparatorRow(FormPane* pane);
