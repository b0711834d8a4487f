// The tooltips page: the device tooltip of the device named --device NAME on a monitoring server
// (--server as for the list panel page). It prints
//   tooltip none            when the device has no tooltip, or
//   label <text>            each time the tooltip's label is set (its lines joined by |): the
//                           client's text at once, then the server's, waited for up to 10 s
// and with --shot FILE writes the tooltip's window as a PNG. Address and MAC tooltips are not
// offered yet.
#include <cstdio>
#include <string>

#include "Page.h"
#include "SamplerServer.h"
#include "base/BaseContext.h"
#include "client/tooltip/ElementTooltip.h"
#include "common/object/TypeRegistry.h"
#include "common/session/Session.h"
#include "common/types/Device.h"
#include "message/tests/LoopWait.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"

namespace {

void say(std::string const& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The text with its line breaks ("\r\n" or "\n") as "|".
std::string joined(string const& text) {
  std::string out;
  for (char const* c = text.c_str(); *c; ++c) {
    if (*c == '\r')
      continue;
    out += *c == '\n' ? '|' : *c;
  }
  return out;
}

struct TooltipsState : public RefCounted {
  ref_ptr<Session> session;
  ref_ptr<AMirror> devices;
  ref_ptr<ElementTooltip> tooltip;
};
TooltipsState* tooltipsState = nullptr;

void setup(sampler::SamplerWidget*) {
  static BaseContext* context = base ? nullptr : new BaseContext;
  (void)context;
  registerObjectTypes();
  ref_ptr<ServerInfo> info = new ServerInfo;
  if (!sampler::pageServerInfo("tooltips", *info))
    return;
  tooltipsState = new TooltipsState;
  tooltipsState->addRef();
  TooltipsState* s = tooltipsState;
  s->session = new Session;
  if (!sampler::loginSession(s->session.get(), *info))
    return;
  s->devices = s->session->getMirror<Device>();
  if (!s->devices || !testing_transport::runUntil([s] { return s->devices->isFresh(); }, 60)) {
    std::fprintf(stderr, "guisampler: the devices did not arrive\n");
    return;
  }
  std::string name = sampler::pageOption("--device");
  uint32_t id = BaseObject::noId;
  for (BaseObject* o = s->devices->next(nullptr); o; o = s->devices->next(o)) {
    if (std::string(o->name().c_str()) == name)
      id = o->getId();
  }
  s->tooltip = createDeviceElementTooltip(nullptr, id, s->session);
  if (!s->tooltip) {
    say("tooltip none");
    return;
  }
  say("label " + joined(s->tooltip->text()));
  if (testing_transport::runUntil([s] { return !s->tooltip->pending(); }, 10))
    say("label " + joined(s->tooltip->text()));
  std::string shot = sampler::pageOption("--shot");
  Window* window = s->tooltip->pane() ? s->tooltip->pane()->getWindow() : nullptr;
  if (window && !shot.empty()) {
    Point size = window->getPreferredSize(-1, -1);
    window->setRect(nullptr, Rect(Point{10, 10}, size), 0);
    window->layout();
    window->show(true);
    window->update();
    platform::pumpUntilIdle();
    if (!platform::headless::snapshot(window->getHandle(), shot))
      std::fprintf(stderr, "guisampler: cannot write %s\n", shot.c_str());
  }
}

void exit() {
  if (!tooltipsState)
    return;
  if (ElementTooltip* tooltip = tooltipsState->tooltip) {
    if (tooltip->pane() && tooltip->pane()->getWindow())
      tooltip->pane()->getWindow()->destroy();
  }
  tooltipsState->tooltip = nullptr;
  if (tooltipsState->session)
    tooltipsState->session->disconnect();
  tooltipsState->release();
  tooltipsState = nullptr;
}

}  // namespace

ZORV_SAMPLER_PAGE({"tooltips", 300, 200, setup, nullptr, exit, true});
