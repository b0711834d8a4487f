// The columns page: the devices of a monitoring server in a table with the columns "Name",
// "Type", "Addresses", "MAC" (with the manufacturer while the server asks for it), "Noted" (the
// age of the device's newest note) and "Flags" (its flag marks and the notes marker), under a
// "Type" combo box over the device types, each named with its device count. It connects to
// --server ADDR:PORT (TLS; ZORV_MODE=plain for a plain connection) as ZORV_USER (admin) with
// ZORV_PASSWORD, waits until the lists are fresh and prints
//   rows <n>            the table's rows
//   entry <name>        per row of the combo box, in its order
// and with --csv FILE writes the visible columns to FILE and prints
//   csv <FILE> ok       or "csv <FILE> failed" (the reason on standard error)
// then closes the frame. Choosing a type in the combo box shows its devices only.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "Page.h"
#include "SamplerServer.h"
#include "base/BaseContext.h"
#include "base/MemberListener.h"
#include "client/CsvWriter.h"
#include "common/filter/FilteredEnum.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/TypeRegistry.h"
#include "common/session/Session.h"
#include "common/types/Device.h"
#include "gui/control/ComboBox.h"
#include "gui/enum/SortedEnum.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/ObjectColumns.h"
#include "gui/table/Table.h"
#include "message/tests/LoopWait.h"
#include "platform/Display.h"
#include "platform/Loop.h"
#include "platform/WinControls.h"

namespace {

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

struct Column {
  ref_ptr<IColumnValue> value;
  std::string title;
  int width;
  bool visible;
};

// Everything the page holds, let go at exit.
struct State : public RefCounted {
  ref_ptr<Session> session;
  // The last state the session reported after "connecting"; -1 before.
  ref_ptr<AMirror> devices;
  ref_ptr<AMirror> types;
  ref_ptr<AMirror> notes;
  ref_ptr<SortedEnum> typeCounts;
  ref_ptr<ComboBox> combo;
  ref_ptr<Table> table;
  ref_ptr<IBase> notesFollowed;
  ref_ptr<Subscription> choice;
  std::vector<Column> columns;
  // Device id -> the time its newest note was added; the "Noted" column reads it in place
  // (map nodes never move).
  std::map<uint32_t, uint32_t> noted;

  void onTypeChosen(IEvent*);
};
State* state = nullptr;

// The age column leaves a time of 0xFFFFFFFF empty.
constexpr uint32_t none = 0xFFFFFFFF;

void collectNoted() {
  state->noted.clear();
  for (BaseObject* n = state->notes->next(nullptr); n; n = state->notes->next(n)) {
    auto* note = static_cast<Note*>(n);
    uint32_t& newest = state->noted.emplace(note->objID, none).first->second;
    if (newest == none || note->timeAdded > newest)
      newest = note->timeAdded;
  }
  for (BaseObject* d = state->devices->next(nullptr); d; d = state->devices->next(d))
    state->noted.emplace(d->getId(), none);
}

void* notedOf(BaseObject* device) {
  return &state->noted.emplace(device->getId(), none).first->second;
}

void State::onTypeChosen(IEvent*) {
  uint32_t id = 0;
  if (!combo->getSelectedId(&id))
    return;
  typeCounts->select(id);
  ref_ptr<IEnum> shown = filterEnum(devices.get(), typeCounts->getFilter());
  table->setObjects(shown.get());
}

void writeCsv(std::string const& file) {
  ref_ptr<CsvWriter> writer = createCsvWriter(string(file.c_str()), state->devices.get());
  writer->setDoneCallback([file](CsvResult const& result) {
    if (!result.ok)
      std::fprintf(stderr, "guisampler: %s\n", result.error.c_str());
    say("csv " + file + (result.ok ? " ok" : " failed"));
  });
  for (Column const& c : state->columns) {
    if (!c.visible)
      continue;
    IColumnValue* value = c.value.get();
    writer->addColumn([value](BaseObject* row) { return value->text(row); }, string(c.title.c_str()));
  }
}

void setup(sampler::SamplerWidget* root) {
  static BaseContext* context = base ? nullptr : new BaseContext;
  (void)context;
  registerObjectTypes();
  ref_ptr<ServerInfo> info = new ServerInfo;
  if (!sampler::pageServerInfo("columns", *info))
    return;
  state = new State;
  state->addRef();
  state->session = new Session;
  if (!sampler::loginSession(state->session.get(), *info))
    return;
  Session* session = state->session.get();
  state->devices = session->getMirror<Device>();
  state->types = session->getMirror<DeviceType>();
  state->notes = session->getMirror<Note>();
  if (!state->devices || !state->types || !state->notes ||
      !testing_transport::runUntil(
          [] { return state->devices->isFresh() && state->types->isFresh() && state->notes->isFresh(); },
          60)) {
    std::fprintf(stderr, "guisampler: the device lists did not arrive\n");
    return;
  }
  collectNoted();
  state->notesFollowed = state->notes->subscribe([](unsigned, BaseObject*) { collectNoted(); });

  state->typeCounts = createSortedEnum(state->devices.get(), memberAccess<&DeviceFields::typeID>(),
                                       state->types.get(), false);
  state->combo = createComboBox(root->window(), state->typeCounts.get(), false, false, nullptr, -1, -1);
  state->table = createTable(root->window());
  if (!state->combo || !state->table)
    return;
  // No type is chosen at first, and the table shows every device.
  state->combo->setAutoSelect(false);
  state->combo->getWindow()->sendMessage(CB_SETCURSEL, WPARAM(-1), 0);
  state->columns = {
      {createTextColumn([](BaseObject* o) { return BaseObject::nameMember(o); }), "Name", 90, true},
      {createEnumColumn(memberAccess<&DeviceFields::typeID>(), state->types.get()), "Type", 80, true},
      {createIpListColumn(memberAccess<&DeviceFields::addresses>(), session), "Addresses", 90, true},
      {createMacColumn(memberAccess<&DeviceFields::macs>(), session), "MAC", 110, true},
      {createOptionalAgeColumn(notedOf, session), "Noted", 80, true},
      {createNotesFlagsColumn(session, state->devices.get()), "Flags", 50, true},
  };
  for (Column const& c : state->columns)
    state->table->addColumn(c.value.get(), string(c.title.c_str()), c.width, c.visible);
  state->table->setObjects(state->devices.get());
  state->choice = subscribe(state->combo->selectionEvent(), makeListener(state, &State::onTypeChosen));

  Window* comboWindow = state->combo->getWindow();
  Window* tableWindow = state->table->getWindow();
  auto place = [root, comboWindow, tableWindow] {
    Rect page = root->window()->getClientRect();
    comboWindow->setRect(nullptr, Rect(4, 4, 204, 4 + comboWindow->getRect().height()), 0);
    tableWindow->setRect(nullptr, Rect(0, 30, page.right, page.bottom), 0);
  };
  root->onLayout = place;
  place();
  state->table->reload();
  platform::pumpUntilIdle();

  int rows = 0;
  while (state->table->displayedAt(rows))
    ++rows;
  say("rows " + std::to_string(rows));
  for (uint32_t id : state->combo->rowIds()) {
    string name = state->typeCounts->entryName(state->typeCounts->find(id));
    say("entry " + std::string(name.c_str()));
  }
  std::string csv = sampler::pageOption("--csv");
  if (!csv.empty()) {
    writeCsv(csv);
    // Done: on X11 the frame closes; on the headless display the run ends after its picture.
    if (std::string(platform::display().name()) != "headless") {
      if (HWND frame = GetAncestor(root->window()->getHandle(), GA_ROOT))
        PostMessageW(frame, WM_CLOSE, 0, 0);
    }
  }
}

void exit() {
  if (!state)
    return;
  state->choice = nullptr;
  state->notesFollowed = nullptr;
  state->table = nullptr;
  state->combo = nullptr;
  state->columns.clear();
  state->typeCounts = nullptr;
  if (state->session)
    state->session->disconnect();
  state->release();
  state = nullptr;
}

}  // namespace

ZORV_SAMPLER_PAGE({"columns", 520, 300, setup, nullptr, exit});
