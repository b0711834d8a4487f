// servicedemo: a service process for the loader link. It connects (descriptor 3, else
// "/ram/oblusock"), registers one DemoHandler and runs the loop until SIGTERM or the loader's
// stop request.
//   servicedemo [--handler-id N] [--tick CENTISECONDS]
#include <signal.h>

#include <cstdlib>
#include <cstring>

#include "DemoHandler.h"
#include "runtime/Ostream.h"
#include "service/Looper.h"

namespace {

void scheduleTick(ob::Looper& looper, demo::DemoHandler& handler, uint32_t interval, ob::TimerPtr& timer) {
  timer = looper.addTimer(interval, [&looper, &handler, interval, &timer] {
    handler.tick();
    scheduleTick(looper, handler, interval, timer);
  });
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t handlerId = 7;
  uint32_t tick = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--handler-id") == 0 && i + 1 < argc) {
      handlerId = uint32_t(std::strtoul(argv[++i], nullptr, 0));
    } else if (std::strcmp(argv[i], "--tick") == 0 && i + 1 < argc) {
      tick = uint32_t(std::strtoul(argv[++i], nullptr, 0));
    } else {
      cerr << "usage: servicedemo [--handler-id N] [--tick CENTISECONDS]\n" << flush;
      return 2;
    }
  }
  // The identity a real service would take from its package; invented values here.
  uint32_t const identity[ob::Looper::IDENTITY_VALUES] = {0x5EB71CE0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xD3E0};
  ob::Looper looper(0, identity);
  demo::DemoHandler handler;
  looper.registerHandler(&handler, handlerId);
  (void)looper.catchSignal(SIGTERM, [&looper](int) { looper.stop(); });
  ob::TimerPtr ticker;
  if (tick)
    scheduleTick(looper, handler, tick, ticker);
  looper.writeRunFile();
  looper.unregisterHandler(&handler);
  return 0;
}
