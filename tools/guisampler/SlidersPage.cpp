// The sliders page: a form with a track field "Time" (0 to 100, selection 20 to 40, step 1) and a
// track select combo field "Probe Interval" (1 s to 1 day with a default, value 300), beside a
// 200x300 split pane, one child above the other at half, the upper one blue, the lower one
// orange. Printed lines:
//   rect <widget> L T R B      "Time", "Probe Interval" (form pixels), "split" (the page's, which
//                              fills the client area), "top", "bottom" and "divider" (the
//                              pane's), once shown and whenever the pane moved its children
//   value <widget> <values>    with --trace, at each change the user makes
//   split <ratio>              at exit, the pane's ratio in 1/100000
//   sound done <0|1>           with --sound FILE, when the file has been played (--sound-device
//                              names the player's device)
// With --server ADDR:PORT (plain; ZORV_USER, ZORV_PASSWORD) the sliders draw with the server's
// chart font and colours through the sampler's DejaVu files; without one they show no scale.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Page.h"
#include "SamplerServer.h"
#include "SamplerTrace.h"
#include "base/BaseContext.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "base/Timer.h"
#include "common/object/TypeRegistry.h"
#include "common/session/Session.h"
#include "drawing/FontManager.h"
#include "drawing/ValueAxisLabelLayout.h"
#include "gui/layout/FormPane.h"
#include "gui/layout/SplitPane.h"
#include "gui/sound/SoundPlayer.h"
#include "gui/value/TrackBar.h"
#include "gui/value/TrackSelectComposites.h"
#include "gui/view/ViewGroup.h"
#include "message/tests/LoopWait.h"
#include "platform/Sound.h"

namespace {

void say(std::string const& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string const fontDir = "/usr/share/fonts/truetype/dejavu/";

// A listener that runs a function.
class Called final : public RefCountedAs<EventListener> {
 public:
  explicit Called(std::function<void(IEvent*)> f) : f_(std::move(f)) {}
  void onEvent(IEvent* event) override { f_(event); }

 private:
  std::function<void(IEvent*)> f_;
};

struct Row {
  std::string name;
  ref_ptr<Field> field;
  ref_ptr<IBase> label;
  IBase* widget = nullptr;
  ref_ptr<Subscription> changes;
};

struct State : RefCounted {
  ref_ptr<Session> session;
  vector<double> time{0, 100, 20, 40, 1};
  uint32_t interval = 300;
  ref_ptr<FormPane> form;
  ref_ptr<ViewGroup> group;
  std::vector<Row> rows;
  ref_ptr<SplitPane> split;
  sampler::SamplerWidget* top = nullptr;
  sampler::SamplerWidget* bottom = nullptr;
  ref_ptr<Timer> shown;
  std::string printed;
};

State* state = nullptr;

// A plain connection to the test server, with the sampler's fonts for its chart font.
void connect() {
  ref_ptr<ServerInfo> info = new ServerInfo;
  if (!sampler::pageServerInfo("sliders", *info, true))
    return;
  state->session = new Session;
  if (!sampler::loginSession(state->session.get(), *info)) {
    state->session = nullptr;
    return;
  }
  ref_ptr<FontManager> fonts = new FontManager(
      vector<string>{(fontDir + "DejaVuSans.ttf").c_str(), (fontDir + "DejaVuSans-Bold.ttf").c_str(),
                     (fontDir + "DejaVuSans-Oblique.ttf").c_str(), (fontDir + "DejaVuSansMono.ttf").c_str()});
  state->session->setFontManager(fonts);
}

void printRect(std::string const& name, IWindow* window) {
  if (!window)
    return;
  Rect r = window->getRect();
  say("rect " + name + " " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
      std::to_string(r.right) + " " + std::to_string(r.bottom));
}

void printRects() {
  for (Row const& row : state->rows)
    printRect(row.name, windowOf(row.widget));
  if (state->top)
    printRect("top", state->top->window());
  if (state->bottom)
    printRect("bottom", state->bottom->window());
  if (state->split) {
    printRect("split", state->split->getWindow());
    Rect d = state->split->dividerRect();
    say("rect divider " + std::to_string(d.left) + " " + std::to_string(d.top) + " " +
        std::to_string(d.right) + " " + std::to_string(d.bottom));
  }
}

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

void traceValue(Row const& row) {
  if (!sampler::tracing())
    return;
  row.field->store();
  std::string line = "value " + row.name;
  if (row.name == "Time") {
    for (double v : state->time)
      line += " " + number(v);
  } else {
    line += " " + std::to_string(state->interval);
  }
  say(line);
}

void addRow(char const* name, Field* field) {
  Row row{name, field, nullptr, nullptr, nullptr};
  row.label = field->createLabel(state->form);
  row.widget = field->createWidget(state->form, row.label);
  state->form->insertRowAfter(row.label, row.widget, nullptr, nullptr);
  state->group->addView(field);
  state->rows.push_back(row);
}

sampler::SamplerWidget* colouredChild(char const* name, COLORREF color) {
  sampler::SamplerWidget* child = sampler::makeWidget(name);
  child->preferred = Point{10, 10};
  child->paint = [color](HDC dc, Rect const& r) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, r.asRECT(), brush);
    DeleteObject(brush);
  };
  child->onLayout = [] {
    // The pane placed its children: say where, once per change.
    if (!state)
      return;
    std::string now;
    for (sampler::SamplerWidget* w : {state->top, state->bottom})
      if (w && w->window()) {
        Rect r = w->window()->getRect();
        now += std::to_string(r.top) + "," + std::to_string(r.bottom) + ";";
      }
    if (now != state->printed && state->shown == nullptr) {
      state->printed = now;
      printRects();
    }
  };
  (void)child->createCanvas(state->split, WS_CHILD | WS_VISIBLE);
  return child;
}

void playSound(std::string const& path) {
  std::string device = sampler::pageOption("--sound-device");
  if (!device.empty())
    platform::setSoundPlayerCommand({"aplay", "-q", "-D", device});
  struct Heard {
    bool done = false;
    bool success = false;
  };
  static Heard heard;
  int id = getSoundPlayer()->play(path.c_str(), new Called([](IEvent* event) {
                                    heard.done = true;
                                    heard.success = static_cast<SoundDoneEvent*>(event)->isSuccess();
                                  }));
  if (id < 0) {
    say("sound done 0");
    return;
  }
  if (!testing_transport::runUntil([] { return heard.done; }, 30))
    std::fprintf(stderr, "guisampler: the sound did not end\n");
  say(std::string("sound done ") + (heard.success ? "1" : "0"));
}

void setup(sampler::SamplerWidget* root) {
  static BaseContext* context = base ? nullptr : new BaseContext;
  (void)context;
  // The combo field's suggestions are a local list of plain objects, which needs their type.
  registerObjectTypes();
  state = new State;
  state->addRef();
  root->paint = [](HDC dc, Rect const& r) {
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, r.asRECT(), brush);
    DeleteObject(brush);
  };
  if (!sampler::pageOption("--server").empty())
    connect();
  std::string sound = sampler::pageOption("--sound");
  if (!sound.empty())
    playSound(sound);

  state->form = createFormPane(root->window());
  state->group = createViewGroup(nullptr);
  if (!state->form || !state->group)
    return;
  ref_ptr<ValueAxisLabelLayout> axis = new ValueAxisLabelLayout("", false, false, false);
  addRow("Time", createTrackField("Time", &state->time, axis, state->session));
  addRow("Probe Interval",
         createTrackSelectComboField("Probe Interval", &state->interval, state->session, 1, 86400, true));
  state->group->load();
  for (Row& row : state->rows) {
    std::string name = row.name;
    if (ValueControl* control = row.field->getControl())
      row.changes = subscribe(control->changeEvent(), new Called([name](IEvent*) {
                                for (Row const& r : state->rows)
                                  if (r.name == name)
                                    traceValue(r);
                              }));
  }

  state->split = createSplitPane(root->window());
  if (state->split) {
    state->split->setSplit(false, 0.5);
    state->top = colouredChild("top", RGB(40, 90, 200));
    state->bottom = colouredChild("bottom", RGB(230, 140, 30));
  }
  Window* formWindow = state->form->getWindow();
  auto place = [root, formWindow] {
    // The frame may be placed again after the page's exit.
    if (!state)
      return;
    Rect client = root->window()->getClientRect();
    formWindow->setRect(nullptr, Rect(0, 0, client.right - 210, client.bottom), 0);
    if (state->split)
      state->split->getWindow()->setRect(nullptr, Rect(client.right - 205, 10, client.right - 5, 310), 0);
  };
  root->onLayout = place;
  place();
  state->shown = new Timer(0, [] {
    state->shown = nullptr;
    printRects();
  });
}

void exit() {
  if (!state)
    return;
  if (state->split)
    say("split " + std::to_string(long(std::lround(state->split->ratio() * 100000))));
  state->shown = nullptr;
  state->rows.clear();
  state->group = nullptr;
  state->form = nullptr;
  state->split = nullptr;
  state->session = nullptr;
  state->release();
  state = nullptr;
}

}  // namespace

ZORV_SAMPLER_PAGE({"sliders", 460, 320, setup, nullptr, exit});
