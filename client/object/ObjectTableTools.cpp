// The object table's tools: finding rows, printing the visible columns as a PDF document and
// exporting them as comma-separated values, with export failures shown in a message bar.
#include "base/MemberListener.h"
#include "client/CsvWriter.h"
#include "client/object/FindBar.h"
#include "client/object/ObjectTable.h"
#include "common/object/ObjectInterface.h"
#include "common/object/ObjectProperty.h"
#include "drawing/FileDialogs.h"
#include "drawing/print/PrintDrawer.h"
#include "drawing/print/TablePrintBlock.h"
#include "gui/control/Label.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/layout/BorderPane.h"
#include "gui/layout/FlowPane.h"
#include "gui/layout/GridPane.h"
#include "gui/table/InfoBarStack.h"
#include "gui/table/Table.h"
#include "gui/table/TableRow.h"
#include "runtime/Ostream.h"

namespace {

// The rows of a table as it shows them, in its order: what the export writes.
class DisplayedRows final : public IEnum {
 public:
  explicit DisplayedRows(Table* table) {
    if (table->reloadNeeded())
      table->reload();
    for (int i = 0; i < table->displayedCount(); ++i)
      rows_.push_back(table->displayedAt(i)->object);
  }
  BaseObject* find(uint32_t id) override {
    for (uint32_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i]->getId() == id)
        return rows_[i];
    }
    return nullptr;
  }
  // Walks are sequential: the position after the last answer is tried first.
  BaseObject* next(BaseObject* entry) override {
    uint32_t at = 0;
    if (entry) {
      at = last_ < rows_.size() && rows_[last_] == entry ? last_ : indexOf(entry);
      ++at;
    }
    if (at >= rows_.size())
      return nullptr;
    last_ = at;
    return rows_[at];
  }
  IBase* subscribe(EnumCallback) override { return nullptr; }

 private:
  uint32_t indexOf(BaseObject* entry) const {
    for (uint32_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i] == entry)
        return i;
    }
    return rows_.size();
  }

  vector<ref_ptr<BaseObject>> rows_;
  uint32_t last_ = 0;
};

}  // namespace

void ObjectTable::onFind() {
  ref_ptr<ObjectTable> hold = this;
  if (findBar_) {
    closeFindBar();
    return;
  }
  if (!bars_)
    return;
  findBar_ = createFindBar(bars_->getPane(), false);
  if (!findBar_)
    return;
  findSubscription_ = subscribe(findBar_, makeListener(this, &ObjectTable::findNext));
  bars_->add(findBar_);
  if (IWindow* w = windowOf(findBar_->textForm()))
    w->setFocus();
}

void ObjectTable::closeFindBar() {
  if (!findBar_)
    return;
  ref_ptr<FindBar> bar = findBar_;
  findBar_ = nullptr;
  findSubscription_ = nullptr;
  if (bars_)
    bars_->remove(bar);
}

bool ObjectTable::rowMatches(FindSettings const& settings, BaseObject* row) {
  TextFinder finder(settings);
  return rowMatches(finder, row);
}

bool ObjectTable::rowMatches(TextFinder& finder, BaseObject* row) {
  vector<IColumnValue*> values;
  columnValues(values);
  return rowMatches(finder, values, row);
}

void ObjectTable::columnValues(vector<IColumnValue*>& values) const {
  for (BaseObject* c = columns_->next(nullptr); c; c = columns_->next(c)) {
    if (IColumnValue* value = static_cast<ObjectTableColumn*>(c)->value.get())
      values.push_back(value);
  }
}

bool ObjectTable::rowMatches(TextFinder& finder, vector<IColumnValue*> const& values, BaseObject* row) {
  for (uint32_t i = 0; i < values.size(); ++i) {
    if (finder.matches(values[i]->text(row)))
      return true;
  }
  return false;
}

void ObjectTable::findNext(FindEvent* request) {
  ref_ptr<ObjectTable> hold = this;
  FindSettings* settings = request->settings();
  if (settings->closeRequested) {
    closeFindBar();
    return;
  }
  if (!table_)
    return;
  if (table_->reloadNeeded())
    table_->reload();
  // The rows in the table's order from the one after the first selected row (from the first row
  // in the search's direction when nothing is selected), wrapping once, the selected row last.
  bool back = settings->backward;
  int count = table_->displayedCount();
  vector<uint32_t> selected;
  table_->getSelectedIds(selected);
  TableRow* from = selected.empty() ? nullptr : table_->findRow(selected[0]);
  int start = back ? count - 1 : 0;
  if (from && from->displayed())
    start = from->displayIndex + (back ? -1 : 1);
  TextFinder finder(*settings);
  vector<IColumnValue*> values;
  columnValues(values);
  auto wrap = [count](int index) {
    return index < 0 ? index + count : index >= count ? index - count : index;
  };
  int direction = back ? -1 : 1;
  for (int step = 0; step < count; ++step) {
    int index = wrap(start + direction * step);
    // The rows lie in memory in the order they were made, not in the order shown: the row two
    // ahead and the object of the next one are asked for now, so that neither is waited for.
    if (step + 2 < count)
      __builtin_prefetch(table_->displayedAt(wrap(start + direction * (step + 2))));
    if (step + 1 < count) {
      if (TableRow* next = table_->displayedAt(wrap(start + direction * (step + 1))))
        __builtin_prefetch(next->object);
    }
    TableRow* row = table_->displayedAt(index);
    if (row && row->object && rowMatches(finder, values, row->object)) {
      table_->selectId(row->id);
      table_->showItem(row->id);
      settings->status = FindSettings::statusNone;
      return;
    }
  }
  table_->selectId(BaseObject::noId);
  settings->status = FindSettings::statusNotFound;
}

ref_ptr<TablePrintBlock> ObjectTable::printBlock() {
  // The rows as the table shows them, as the CSV export takes them: the enumeration's order
  // printed a sorted list unsorted, and rows the filters hid.
  ref_ptr<IEnum> rows = new DisplayedRows(table_);
  ref_ptr<TablePrintBlock> block = new TablePrintBlock(rows);
  for (BaseObject* c = columns_->next(nullptr); c; c = columns_->next(c)) {
    auto* column = static_cast<ObjectTableColumn*>(c);
    if (!column->visible || !column->value)
      continue;
    ref_ptr<IColumnValue> value = column->value;
    block->addColumn([value](cairo_t* cr, BaseObject* row, int index,
                             Rect const& cell) { value->printPaint(cr, row, index, cell); },
                     column->name(), column->width);
  }
  return block;
}

void ObjectTable::onPrint() {
  if (!session_ || !table_)
    return;
  printDocument_ = new PrintDrawer(session_, title_, false);
  printDocument_->addBlock(printBlock());
  printDocument_->exportImage(export_format::pdf, printDocument_->pageSize(), title_, paneHandle());
}

void ObjectTable::onExportCsv() {
  IFileDialogs* dialogs = getFileDialogs();
  if (!dialogs) {
    cout << "ObjectTable: no file dialogs to ask where to export \"" << title_ << "\"\n";
    return;
  }
  if (saveRequest_ != -1) {
    dialogs->bringToFront(saveRequest_);
    return;
  }
  // The destructor cancels the request, so the listener never meets a gone table.
  saveRequest_ =
      dialogs->saveFile("csv", "Comma Separated Values", title_, paneHandle(), [this](string const& path) {
        saveRequest_ = -1;
        ref_ptr<ObjectTable> hold = refCount() > 0 ? this : nullptr;
        writeCsv(path);
      });
}

void ObjectTable::cancelExport() {
  if (saveRequest_ == -1)
    return;
  if (IFileDialogs* dialogs = getFileDialogs())
    dialogs->cancel(saveRequest_);
  saveRequest_ = -1;
}

bool columnShowsSecret(IColumnValue* value, BaseObject* row) {
  MemberAccess access = value ? value->fieldAccess() : nullptr;
  ObjectInterface* iface = row ? row->getIface() : nullptr;
  if (!access || !iface)
    return false;
  void* shown = access(row);
  for (ref_ptr<ObjectProperty> const& p : iface->properties) {
    if (p->secret && p->access && p->access(row) == shown)
      return true;
  }
  return false;
}

void ObjectTable::writeCsv(string const& path) {
  if (path.empty() || !table_)
    return;
  // The rows as the table shows them: an export in the enumeration's order differed from what
  // the user saw and sorted.
  ref_ptr<IEnum> rows = new DisplayedRows(table_);
  ref_ptr<CsvWriter> writer = createCsvWriter(path, rows);
  for (BaseObject* c = columns_->next(nullptr); c; c = columns_->next(c)) {
    auto* column = static_cast<ObjectTableColumn*>(c);
    if (!column->visible || !column->value)
      continue;
    ref_ptr<IColumnValue> value = column->value;
    writer->addColumn(
        // A CSV file lands wherever the user saves it: secret cells go out as "***".
        [value](BaseObject* row) { return columnShowsSecret(value, row) ? string("***") : value->text(row); },
        column->name());
  }
  // A failed export used to look like a finished one.
  ref_ptr<ObjectTable> self = this;
  writer->setDoneCallback([self](CsvResult const& result) {
    if (result.ok)
      self->closeErrorBar(nullptr);
    else
      self->showExportError("Export CSV failed: " + result.error);
  });
  writer = nullptr;
}

void ObjectTable::showExportError(string const& text) {
  closeErrorBar(nullptr);
  if (!bars_)
    return;
  ref_ptr<FlowPane> bar = createFlowPane(bars_->getPane(), 6);
  if (!bar)
    return;
  ref_ptr<Label> label = createLabel(bar, text, false);
  if (label)
    bar->add(windowOf(label));
  ref_ptr<Toolbar> close = createToolbar(bar, false);
  if (close) {
    close->addItem(1, "Close", nullptr, nullptr, string());
    bar->add(close->getWindow());
    errorBarClose_ = subscribe(close->itemEvent(1), makeListener(this, &ObjectTable::closeErrorBar));
  }
  errorBar_ = bar.get();
  bars_->add(bar);
}

void ObjectTable::closeErrorBar(IEvent*) {
  if (!errorBar_)
    return;
  ref_ptr<ObjectTable> hold = this;
  ref_ptr<IBase> bar = errorBar_;
  errorBar_ = nullptr;
  errorBarClose_ = nullptr;
  if (bars_)
    bars_->remove(bar);
}
