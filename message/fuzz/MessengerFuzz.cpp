// Fuzz entry for the receive path: bytes go through a plain connection's frame reader into the
// messenger in chunks, while handler and reply callbacks release the messenger, the connection or
// their own handle, or receive more bytes from inside themselves (as a nested message loop does).
// Every byte must be read within bounds and every record handed on at most once.
#include <cstdint>
#include <cstdlib>

#include "base/BaseContext.h"
#include "message/ByteMedium.h"
#include "message/PlainConn.h"
#include "message/ZorvMessenger.h"

namespace {

class SinkMedium final : public ob::ByteMedium {
 public:
  void send(unsigned char const*, unsigned, bool) override {}
  string logPrefix() const override { return string("Medium-fuzz(0x1): "); }
  void deliver(unsigned char const* data, unsigned length) {
    if (data_) {
      DataCallback callback = data_;
      callback(data, length);
    }
  }

 private:
  ~SinkMedium() override = default;
};

struct Run {
  uint8_t const* data;
  size_t size;
  size_t pos = 0;
  unsigned chunk;
  uint8_t flags;
  unsigned calls = 0;
  unsigned nesting = 0;
  ref_ptr<SinkMedium> medium;
  ref_ptr<ob::PlainConn> conn;
  ref_ptr<ob::ZorvMessenger> messenger;
  ref_ptr<ob::MessengerHandler> handlers[2];

  // Hands the next chunk to the medium; false when the input is used up.
  bool feed() {
    if (pos >= size || !medium)
      return false;
    size_t n = size - pos < chunk ? size - pos : chunk;
    // A copy of exact size: a read past the chunk is caught.
    unsigned char* copy = new unsigned char[n];
    for (size_t i = 0; i < n; ++i)
      copy[i] = data[pos + i];
    pos += n;
    ref_ptr<SinkMedium> hold = medium;
    hold->deliver(copy, unsigned(n));
    delete[] copy;
    return true;
  }

  void onMessage(ob::message const& m, unsigned which) {
    ++calls;
    (void)m.fieldCount();
    unsigned action = (flags >> ((calls + which) % 4 * 2)) & 3;
    if (action == 1 && nesting < 3) {
      // A nested loop inside the callback: more bytes arrive before it returns.
      ++nesting;
      feed();
      --nesting;
    } else if (action == 2 && calls % 3 == 0) {
      handlers[which % 2] = nullptr;
    } else if (action == 3 && calls % 5 == 0) {
      messenger = nullptr;
      conn = nullptr;
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  static BaseContext* context = new BaseContext;  // timers need one; kept for the process
  (void)context;
  if (size < 2 || size > 0x30000)
    return 0;
  Run run{data + 2, size - 2};
  run.flags = data[0];
  run.chunk = 1 + data[1] * 37u;
  run.medium = new SinkMedium;
  run.conn = new ob::PlainConn(run.medium);
  run.messenger = new ob::ZorvMessenger(run.conn);
  for (unsigned i = 0; i < 2; ++i)
    run.handlers[i] = run.messenger->addHandler([&run, i](ob::message const& m) { run.onMessage(m, i); });
  // Requests 1 to 3 wait for replies, which a record with SYS_REQID 1..3 answers.
  ref_ptr<ob::MessengerHandler> pending[3];
  for (unsigned i = 0; i < 3; ++i) {
    ob::message request;
    request.setPath1(ob::SYS_TO, 13);
    pending[i] = run.messenger->send(request, [&run, i](ob::message const& m) { run.onMessage(m, 2 + i); });
  }
  while (run.feed()) {
  }
  return 0;
}
