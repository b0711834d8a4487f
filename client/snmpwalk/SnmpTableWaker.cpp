// The table walk: rows from the first column's bindings, values by column syntax, index columns
// parsed from the row index, and the table view with its titles, filters and Refresh.
#include "client/snmpwalk/SnmpTableWaker.h"

#include <cstring>

#include "base/MemberListener.h"
#include "client/mib/MibTableService.h"
#include "client/snmpwalk/SnmpColumnTitles.h"
#include "client/snmpwalk/SnmpTableOid.h"
#include "client/snmpwalk/SnmpWalkType.h"
#include "common/convert/text/AddressText.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "gui/control/Control.h"
#include "gui/control/Toolbar.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/ObjectColumns.h"
#include "gui/table/Table.h"
#include "platform/WinUser.h"

namespace {

// Walks one MIB table and turns its bindings into rows of a table view. The constructor resolves
// the entry to the table's OID and description, builds the view and calls refresh, which empties
// the row state and starts the walk. onResult splits each OID into column number and row index:
// the first column met creates the rows, later ones find theirs through rowsByIndex_. Cells are
// filled from the index by parseIndex and from the binding by storeValue.
constexpr uint32_t wakerRefreshImage = 2016;
constexpr uint32_t wakerRefreshDisabledImage = 2017;

// Takes the raw four bytes of each component, so different indexes give different keys, where
// joined digits could not tell {1, 12} from {11, 2}. An empty index gives an empty key.
string wakerIndexKey(vector<uint32_t> const& index) {
  string key;
  if (!index.empty())
    key.assign(reinterpret_cast<char const*>(index.data()), unsigned(index.size() * sizeof(uint32_t)));
  return key;
}

vector<uint8_t> wakerBytes(string const& text) {
  vector<uint8_t> out;
  for (unsigned i = 0; i < text.size(); ++i)
    out.push_back(uint8_t(text[i]));
  return out;
}

// Ties F5, R and the toolbar item to refresh; the event itself is not looked at.
class WakerListener final : public RefCountedAs<EventListener> {
 public:
  explicit WakerListener(SnmpTableWaker* waker) : waker_(waker) {}
  void onEvent(IEvent*) override { waker_->refresh(); }

 private:
  // The waker holds the subscriptions, and with them this listener: no count of its own.
  SnmpTableWaker* waker_;
};

}  // namespace

SnmpTableWaker::SnmpTableWaker(IBase* parent, Session* session, uint32_t address, uint32_t profileId,
                               uint32_t agentId, uint32_t entryId)
    : SnmpWalker(session) {
  this->address = address;
  useProfile(profileId);
  walkType = snmpWalkSubtree;
  this->agentId = agentId;
  auto* entry = dynamic_cast<MibNode*>(mibMirror()->find(entryId));
  // Returning here or below leaves table_ null, which getInterface, load and save check for, and
  // starts no walk.
  if (!entry || !snmpTableOid(mibMirror(), entryId, tableOid_))
    return;
  description_ = mibTableService(session)->describeTable(entryId);
  if (!description_)
    return;
  title_ = entry->name() + " Table " + formatIpv4Address(address);
  buildTable(parent, entry);
  refresh();
}

SnmpTableWaker::~SnmpTableWaker() = default;

void* SnmpTableWaker::getInterface(uint32_t id) {
  return table_ ? table_->getInterface(id) : nullptr;
}

void SnmpTableWaker::load(OldMessage const& message) {
  if (table_)
    table_->load(message);
}

void SnmpTableWaker::save(OldMessage& message) {
  if (table_)
    table_->save(message);
}

void SnmpTableWaker::buildTable(IBase* parent, MibNode* entry) {
  table_ = new ObjectTable(parent, session(), rows_, title_);
  if (Table* widget = table_->table()) {
    widget->setStrictOrder(true);
    widget->setPreferredWidth(700);
    widget->setPreferredRows(5);
    subscriptions_->add(widget->keyEvent(VK_F5, refreshItem), new WakerListener(this));
    subscriptions_->add(widget->keyEvent('R', refreshItem), new WakerListener(this));
  }
  if (Toolbar* toolbar = table_->toolbar()) {
    toolbar->addIconItem(refreshItem, "Refresh", programImage(wakerRefreshImage),
                         programImage(wakerRefreshDisabledImage));
    subscriptions_->add(toolbar->itemEvent(refreshItem), new WakerListener(this));
  }
  vector<SnmpTableColumn> const& columns = description_->columns;
  vector<string> own;
  vector<string> external;
  // Columns without a field are not shown, so their names must not shorten a prefix. External
  // columns are grouped apart because they belong to other entries, whose names may start
  // differently.
  for (SnmpTableColumn const& column : columns) {
    if (column.property)
      (column.external ? external : own).push_back(column.node->name());
  }
  string ownPrefix = snmpColumnPrefix(own, entry->name());
  // With fewer than two external names the candidate is ownPrefix, shortened until it fits the one
  // name there is.
  string externalPrefix = snmpColumnPrefix(external, ownPrefix);
  // Sized to all columns, so that titles_[i] belongs to columns[i] even when some are skipped, and
  // before the first c_str() is passed on, as later growth could move the strings.
  titles_.resize(columns.size());
  for (uint32_t i = 0; i < columns.size(); ++i) {
    SnmpTableColumn const& column = columns[i];
    if (!column.property)
      continue;
    MibNode* node = column.node.get();
    titles_[i] = snmpColumnTitle(node->name(), column.external ? externalPrefix : ownPrefix);
    MemberAccess access = column.property->access;
    ColumnValue* value = nullptr;
    // Tests the MIB syntax, so a networkAddress column takes the general branch although
    // storeValue puts both kinds in the same cell member.
    if (node->type == mib_syntax::ipAddress) {
      value = createIpColumn(access, session());
      table_->addDeviceAddressField(access);
    } else {
      value = createFieldColumn(access, column.property->convertor, nullptr, column.leftAligned);
    }
    table_->addColumn(value, titles_[i].c_str(), 100, true, false);
  }
  for (uint32_t i = 0; i < columns.size(); ++i) {
    SnmpTableColumn const& column = columns[i];
    MibNode* node = column.node.get();
    if (!column.property || node->enumIDs.empty() || column.property->typeCode != 1001)
      continue;
    ref_ptr<LocalEnum<SnmpNamedValue>> values = new LocalEnum<SnmpNamedValue>;
    // Pairs stop at the shorter list: three ids with two strings give two named values.
    uint32_t count =
        node->enumIDs.size() < node->enumStrings.size() ? node->enumIDs.size() : node->enumStrings.size();
    for (uint32_t k = 0; k < count; ++k) {
      ref_ptr<SnmpNamedValue> value = new SnmpNamedValue(node->enumIDs[k], node->enumStrings[k]);
      // A number named twice keeps its first name.
      if (!values->add(value))
        continue;
    }
    valueLists_.push_back(values);
    table_->addFilter(titles_[i].c_str(), column.property->access, values, false);
  }
}

void SnmpTableWaker::refresh() {
  rowList_.clear();
  // The map holds plain pointers to the rows of the last walk, so it must be emptied before a new
  // binding looks one up.
  rowsByIndex_ = map<string, SnmpTableRow*>();
  // The first binding of the new walk chooses the row-making column again.
  firstColumn_ = noColumn;
  rows_->clear();
  currentOid = tableOid_;
  start();
}

void SnmpTableWaker::onResult(ob::message const& binding) {
  if (!description_)
    return;
  vector<uint32_t> oid = binding.get<ob::U32Array>(SNMP_BINDING_OID, vector<uint32_t>());
  // The extra one is the entry's own part. For table 1.3.6.1.2.1.2.2 skip is 9, so in
  // 1.3.6.1.2.1.2.2.1.10.3 the column number is oid[9] = 10 and the index is {3}. An OID of nine
  // parts or fewer names no column.
  size_t skip = tableOid_.parts.size() + 1;
  if (oid.size() <= skip)
    return;
  uint32_t columnNumber = oid[skip];
  vector<uint32_t> index;
  for (size_t i = skip + 1; i < oid.size(); ++i)
    index.push_back(oid[i]);
  if (firstColumn_ == noColumn)
    firstColumn_ = columnNumber;
  int position = description_->columnPosition(columnNumber);
  bool newRow = columnNumber == firstColumn_;
  SnmpTableRow* row = nullptr;
  ref_ptr<SnmpTableRow> made;
  string key = wakerIndexKey(index);
  if (newRow) {
    made = new SnmpTableRow(description_.get());
    made->index = Oid(index);
    row = made.get();
  } else {
    SnmpTableRow** found = rowsByIndex_.get(key);
    // A later column adds no rows: an index the first column did not report is dropped.
    if (!found)
      return;
    row = *found;
  }
  // A first column that has no field still makes its row, since the later columns need it; just
  // the storing of its value is skipped below.
  if (position < 0 || !description_->columns[uint32_t(position)].property) {
    if (!newRow)
      return;
  }
  if (newRow) {
    // Parsed before the add, so the row enters rows_ with its index cells already filled.
    parseIndex(row, index);
    if (!rows_->add(made.get()))
      return;
    rowList_.push_back(made);
    // A repeated index keeps its first row for the later columns.
    rowsByIndex_.insert(key, row);
  }
  if (position >= 0 && description_->columns[uint32_t(position)].property)
    storeValue(row, uint32_t(position), binding);
  // The value is stored after the add, so a new row needs this event too.
  rows_->fire(enum_change::changed, row);
}

void SnmpTableWaker::parseIndex(SnmpTableRow* row, vector<uint32_t> index) {
  vector<SnmpTableColumn> const& columns = description_->columns;
  for (uint32_t i = 0; i < columns.size(); ++i) {
    SnmpTableColumn const& column = columns[i];
    if (!column.index || column.own)
      continue;
    SnmpCell parsed;
    if (!takeSnmpIndex(column.node->type, column.node->ranges, index, parsed))
      continue;
    SnmpCell* cell = row->cell(i);
    // Checked after the take: a column without a field still has to use up its share, or the next
    // one would read the wrong components.
    if (!cell || !column.property)
      continue;
    switch (column.property->typeCode) {
      case 1001:
      case 1013:
        cell->value = parsed.value;
        break;
      case 1004:
        cell->text = parsed.text;
        break;
      case 1005:
        // takeSnmpIndex leaves opaque bytes in text, while a field of code 1005 reads raw.
        cell->raw = wakerBytes(parsed.text);
        break;
      case 1006:
        cell->parts = parsed.parts;
        break;
      default:
        break;
    }
  }
}

void SnmpTableWaker::storeValue(SnmpTableRow* row, uint32_t column, ob::message const& binding) {
  SnmpCell* cell = row->cell(column);
  if (!cell)
    return;
  // The column's MIB syntax picks the member to fill; the tag in the binding is not consulted.
  // When the binding lacks the field asked for, the default, zero or empty, replaces what the cell
  // held.
  switch (description_->columns[column].node->type) {
    case mib_syntax::objectId:
      cell->parts = binding.get<ob::U32Array>(6, vector<uint32_t>());
      // Cut to 128 parts, the length beyond which takeSnmpIndex refuses an index OID.
      if (cell->parts.size() > snmpMaxOidParts)
        cell->parts.resize(snmpMaxOidParts);
      break;
    case mib_syntax::octetString:
      cell->text = binding.get<ob::String>(5, string());
      break;
    case mib_syntax::opaque: {
      cell->raw = wakerBytes(binding.get<ob::String>(5, string()));
      break;
    }
    case mib_syntax::integer:
    case mib_syntax::counter:
    case mib_syntax::gauge:
    case mib_syntax::timeTicks:
    case mib_syntax::unsigned32:
    case mib_syntax::uinteger32:
    case mib_syntax::integer32:
      cell->value = binding.get<ob::U32>(3, 0);
      break;
    case mib_syntax::networkAddress:
    case mib_syntax::ipAddress:
      cell->value = binding.get<ob::U32>(4, 0);
      break;
    case mib_syntax::counter64:
      cell->wide = binding.get<ob::U64>(7, 0);
      break;
    default:
      break;
  }
}
