// The chart lists and dialogs.
#include "client/views/ChartViews.h"

#include "base/MemberListener.h"
#include "base/Rand.h"
#include "client/field/ObjectRefField.h"
#include "client/object/Opener.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/ArrayEnum.h"
#include "common/object/EnumCombinators.h"
#include "common/object/TextConvertors.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "common/types/Config.h"
#include "common/types/Device.h"
#include "gui/draw/GdiObjects.h"
#include "gui/form/Form.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/Table.h"
#include "gui/table/TableEvents.h"
#include "gui/view/CheckView.h"
#include "gui/view/ColorField.h"
#include "gui/view/EditViews.h"
#include "gui/view/EnumComboView.h"
#include "gui/view/HeadingRow.h"
#include "gui/view/InfoViews.h"

namespace {

// Builds the lists and settings dialogs for charts, their lines and data sources on top of the
// shared list panel and object window. Lists take their rows from the session's mirrors and pass a
// null mirror on when there is no session. Dialogs bind their views directly to the fields of
// editObject(), so defaults have to be written before loadForm, which ends each dialog
// constructor. A chart's dialog embeds the list of its lines, and a line created there carries the
// chart's id into the line dialog, which uses it to choose a colour.
constexpr MapEntry sourceTypes[] = {{0, "builtin"}, {1, "snmp oid"}, {2, "function"}, {0, nullptr}};
// The entry with the null name ends the table; the key cannot, since 0 is also the key of "none".
constexpr MapEntry chartLineStyles[] = {{0, "none"}, {1, "1 pt"}, {2, "2 pt"}, {3, "3 pt"}, {0, nullptr}};

// What a chart list hands back instead of a settings window when the chart went to the show hook.
class NoSettingsWindow final : public RefCountedAs<IBase> {
 public:
  void* getInterface(uint32_t) override { return nullptr; }
};

// Lets a column be built without a mirror: it gets an enumeration with no entries instead of null.
IEnum* orEmpty(AMirror* mirror) {
  return mirror ? static_cast<IEnum*>(mirror) : emptyEnum();
}

}  // namespace

// ---- lists ----

ChartList::ChartList(Session* session, IBase* parent, ObjectList*)
    : ListPanel(parent, session, session ? session->getMirror<Chart>() : nullptr, nullptr),
      rowSubscriptions_(createSubscriptionList()) {
  // Heard before the standard activation, which asks createWindow for the settings window.
  if (Table* t = table()) {
    rowSubscriptions_->add(t->activateEvent(), makeListener(this, &ChartList::onActivate));
    rowSubscriptions_->add(t->dragEvent(), makeListener(this, &ChartList::onDrag));
  }
  addStandardActions();
  addColumn(createTextColumn(&BaseObject::nameMember), "Name", 250, true, false);
  addNotesColumn();
}

// The hook's presence is remembered here because onActivate must know whether a container will
// take the chart. Passing null turns activation back into opening the settings.
void ChartList::setShowHook(EventListener* hook) {
  showHooked_ = hook != nullptr;
  ListPanel::setShowHook(hook);
}

void ChartList::onActivate(IEvent* event) {
  auto* e = static_cast<TableEvent*>(event);
  if (!showHooked_ || !e->object)
    return;
  // The show listener may drop the container's reference to this list, so one is held until the
  // event has been delivered.
  ref_ptr<ChartList> self = this;
  // Raised before the event goes out and taken down by createWindow, which the standard activation
  // calls after this handler.
  shownByActivation_ = true;
  ShowRequest request(e->object, BaseObject::noId, this);
  fireShow(&request);
}

void ChartList::onDrag(IEvent* event) {
  auto* e = static_cast<TableEvent*>(event);
  if (!e->object)
    return;
  // Dragging leaves shownByActivation_ alone, since no settings window is requested for a drag.
  ShowRequest request(e->object, BaseObject::noId, this);
  fireDrag(&request);
}

IBase* ChartList::createWindow(ObjectArray* objects) {
  if (!shownByActivation_)
    return nullptr;
  // The flag serves one call only. A later request for the settings, with no activation before it,
  // gets null above and takes the usual way.
  shownByActivation_ = false;
  // A widget without a window: the list registers it, the window manager ignores it, and the
  // opener is not asked.
  return new NoSettingsWindow;
}

DataSourceListView::DataSourceListView(Session* session, IBase* parent, ObjectList*)
    : ListPanel(parent, session, session ? session->getMirror<DataSource>() : nullptr, nullptr) {
  addStandardActions();
  // The filter and the column read the same table, so type 2 is called "function" in both.
  addFilter("Type", memberAccess<&DataSource::type>(), getMapEntryEnum(sourceTypes), false);
  addColumn(createTextColumn(&BaseObject::nameMember), "Name", 250, true, false);
  addColumn(createMapEntryColumn(memberAccess<&DataSource::type>(), sourceTypes), "Type", 80, true, false);
  addColumn(createTextColumn(memberAccess<&DataSource::lastValue>()), "Last Value", 100, true, false);
  if (Table* t = table())
    t->setSortOrder(vector<uint32_t>{2, 1});
  addNotesColumn();
}

ChartListView::ChartListView(Session* session, IBase* parent, ObjectList* collection)
    : TabbedObjectView(parent) {
  // The tabs' lists are children of the tab host, not of the parent given to this view.
  IBase* host = tabHost();
  addTab("Charts", new ChartList(session, host, collection));
  addTab("Data Sources", new DataSourceListView(session, host, collection));
}

ChartElementsList::ChartElementsList(Session* session, IBase* parent, uint32_t chartId)
    : ListPanel(parent, session, session ? session->getListMirror<ChartLine>(chartId, true) : nullptr,
                nullptr),
      chartId_(chartId) {
  addStandardActions();
  // Keeps the rows to lines whose chartID is this chart's, whatever else the mirror delivers.
  setFilter(filterEquals(memberAccess<&ChartLine::chartID>(), chartId_));
  AMirror* sources = session ? session->getMirror<DataSource>() : nullptr;
  // Each row stores only a source id; the data source mirror supplies the entries it is matched
  // against.
  addColumn(createEnumColumn(memberAccess<&ChartLine::sourceID>(), orEmpty(sources)), "Source", 200, true,
            false);
  if (Table* t = table())
    t->setSortOrder(vector<uint32_t>{2, 1});
  addNotesColumn();
}

void ChartElementsList::newObject() {
  if (!collection())
    return;
  ref_ptr<BaseObject> line = collection()->createObject();
  // The chart id is set before the dialog opens, because ChartLineSettingsDialog counts the lines
  // with the same chartID to pick the colour. An object of another type is opened unchanged.
  if (auto* l = dynamic_cast<ChartLine*>(line.get()))
    l->chartID = chartId_;
  ref_ptr<ObjectArray> objects = new ObjectArray(line);
  openObjects(objects);
}

// ---- dialogs ----

ChartSettingsDialog::ChartSettingsDialog(IBase* parent, Session* session, AMirror* mirror,
                                         ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, false, true, true, true) {
  BaseObject* chart = editObject();
  if (Form* f = form()) {
    f->addView(createTextView("Name", static_cast<string*>(BaseObject::nameMember(chart)), 1, 0xFFFFFFFF));
    // Lines refer to their chart by id, so the list needs exactly one chart that already has one.
    // A new chart, or several edited together, shows the name alone.
    bool oneExisting = !objects->isMultiple() && objects->at(0)->getId() != BaseObject::noId;
    if (oneExisting) {
      f->addView(createHeadingRow("Elements", nullptr));
      if (FormPane* rows = f->getFormPane()) {
        elements_ = new ChartElementsList(session, rows, objects->at(0)->getId());
        f->addWideRow(elements_);
      }
    }
  }
  loadForm();
}

ChartSettingsDialog::~ChartSettingsDialog() {
  elements_ = nullptr;
}

uint32_t newChartLineColor(Config const* config, uint32_t n) {
  // n is zero-based: with five configured colours, n = 4 takes the last and n = 5 falls through to
  // a random one.
  if (config && n < config->chartLineColors.size())
    return config->chartLineColors[n];
  // Separate statements fix the order of the three calls; within one expression the compiler could
  // choose it.
  uint32_t blue = uint32_t(crt::rand()) & 0xFF;
  uint32_t green = uint32_t(crt::rand()) & 0xFF;
  uint32_t red = uint32_t(crt::rand()) & 0xFF;
  // Red 0x12, green 0x34 and blue 0x56 give 0x563412.
  return red | green << 8 | blue << 16;
}

ChartLineSettingsDialog::ChartLineSettingsDialog(IBase* parent, Session* session, AMirror* mirror,
                                                 ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, false, true, true, true) {
  auto* line = static_cast<ChartLine*>(editObject());
  // Only a single new line gets a colour; existing lines and multiple selections keep theirs. The
  // array must hold at least one object.
  if (!objects->isMultiple() && objects->at(0)->getId() == BaseObject::noId) {
    // The lines already in this chart's list decide which configured colour comes next.
    uint32_t n = 0;
    // next(nullptr) yields the first object and null ends the walk. In a chart with three lines n
    // becomes 3, which selects chartLineColors[3], the fourth colour.
    for (BaseObject* o = mirror->next(nullptr); o; o = mirror->next(o)) {
      auto* other = dynamic_cast<ChartLine*>(o);
      if (other && other->chartID == line->chartID)
        ++n;
    }
    uint32_t color = newChartLineColor(session ? session->getConfig() : nullptr, n);
    // Line and fill start out with the same colour and can be changed separately below.
    line->lineColor = color;
    line->fillColor = color;
  }
  AMirror* sources = session ? session->getMirror<DataSource>() : nullptr;
  if (Form* f = form()) {
    // Without a data source mirror there is nothing to choose from, so the row is left out and
    // sourceID stays as it is.
    if (sources)
      f->addView(createObjectRefField("Source", &line->sourceID, session, sources, sources));
    f->addView(createEnumComboView("Line Style", &line->lineStyle, getMapEntryEnum(chartLineStyles), false));
    f->addView(createColorField("Line Color", &line->lineColor, session));
    f->addView(createIntegerView("Line Opacity", &line->lineOpacity, 10, 0, 100), "%");
    f->addView(createColorField("Fill Color", &line->fillColor, session));
    f->addView(createIntegerView("Fill Opacity", &line->fillOpacity, 10, 0, 100), "%");
  }
  loadForm();
}

DataSourceSettingsDialog::DataSourceSettingsDialog(IBase* parent, Session* session, AMirror* mirror,
                                                   ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, true, true, true, true) {
  auto* source = static_cast<DataSource*>(editObject());
  auto* name = static_cast<string*>(BaseObject::nameMember(source));
  Form* f = form();
  if (f) {
    f->addPage("General", 1);
    f->addView(createCheckView("Enabled", &source->enabled));
    // Type 0 is "builtin" in sourceTypes: its name and unit are only displayed, and it has no
    // device, code or interval rows.
    if (source->type != 0) {
      f->addView(createTextView("Name", name, 0, 0xFFFFFFFF));
      f->addView(createTextView("Unit", &source->unit, 0, 0xFFFFFFFF));
      if (AMirror* devices = session ? session->getMirror<Device>() : nullptr) {
        // The added "none" entry carries noId, so a source can be set back to having no device.
        ref_ptr<IEnum> choices = createEnumWithEntry(devices, BaseObject::noId, "none");
        f->addView(createObjectRefField("Device", &source->functionDevice, session, devices, choices));
      }
      ref_ptr<Font> fixed = createFont(11, false, true, 0);
      f->addView(createEditView("Code", &source->functionCode, newTextConvertor(0, 0xFFFFFFFF), 20, 4, false,
                                fixed));
      f->addView(createIntegerView("Interval", &source->functionInterval, 10, 1, 600), "s");
    } else {
      f->addView(createTextInfoView("Name", name));
      f->addView(createTextInfoView("Unit", &source->unit));
    }
    f->addView(createServerTimeInfoView("Last Value Time", &source->lastValueTime, session));
    f->addView(createTextInfoView("Last Value", &source->lastValue));
  }
  // Created before the "Chart" page is added, while "General" is still the latest page of the
  // form.
  keepTimes_ = new KeepTimeSettings(session, f, &source->keepTimeRaw, &source->keepTime10min,
                                    &source->keepTime2hour, &source->keepTime1day, true);
  uint32_t const id = objects->at(0)->getId();
  // The chart finds its source by id, which a new source does not have yet.
  if (f && !objects->isMultiple() && id != BaseObject::noId) {
    f->addPage("Chart", 1);
    chart_ = new SourceChart(session, f, vector<uint32_t>{id});
  }
  loadForm();
}

DataSourceSettingsDialog::~DataSourceSettingsDialog() {
  // Releases the keep times before the chart; left to the members' own destruction, the order
  // would be the reverse.
  keepTimes_ = nullptr;
  chart_ = nullptr;
}
