// TableColumn: forwards the value's change event as its own.
#include "gui/table/TableColumn.h"

#include "base/MemberListener.h"

TableColumn::TableColumn(IColumnValue* value, string const& title, int width)
    : value_(value), title_(title), width_(width), changed_(new Dependee) {
  if (IDependee* source = value_->changeEvent())
    valueChanges_ = subscribe(source, makeListener(this, &TableColumn::onValueChanged));
}

TableColumn::~TableColumn() {
  // The listener points at this column: it must leave the source before the column goes.
  if (valueChanges_)
    valueChanges_->cancel();
}

void TableColumn::onValueChanged(IEvent*) {
  changed_->fire(nullptr);
}
