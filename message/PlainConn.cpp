// Plain connections: frames of the own proto carry the payload; other protos are logged and dropped.
#include "message/PlainConn.h"

#include <cstdio>

#include "runtime/Ostream.h"

namespace ob {

PlainConn::PlainConn(ByteMedium* medium, uint32_t proto) : proto_(proto) {
  // The reader is created even for a null medium, so only the close callback below needs the null
  // check.
  reader_ = new FrameReader(medium, FrameReader::FrameCallback(this, &PlainConn::onFrame));
  if (medium)
    medium->setCloseCallback(ByteMedium::CloseCallback(this, &PlainConn::onMediumClosed));
}

PlainConn::~PlainConn() {
  dropReader();
}

void PlainConn::dropReader() {
  // A repeated call is harmless: SecConn's fail() drops the reader early, and the destructor comes
  // through here again.
  if (!reader_)
    return;
  // The medium may live on in other hands; it must not call back into us.
  if (ByteMedium* medium = reader_->medium())
    medium->setCloseCallback(ByteMedium::CloseCallback());
  // Cleared last, because the medium is reached through the reader.
  reader_ = nullptr;
}

string PlainConn::mediumPrefix() const {
  return reader_ && reader_->medium() ? reader_->medium()->logPrefix() : string();
}

string PlainConn::describe() const {
  char head[64];
  std::snprintf(head, sizeof head, "PlainConn(%p): ", static_cast<void const*>(this));
  string text(head);
  text += mediumPrefix();
  return text;
}

void PlainConn::send(unsigned char const* data, unsigned length) {
  sendFrames(reader_, data, length, proto_);
}

void PlainConn::onFrame(unsigned char const* data, unsigned length, uint32_t proto) {
  if (proto == proto_) {
    // Virtual call: SecConn overrides it to feed the bytes to its TLS engine instead of the
    // receive callback.
    frameInput(data, length);
    return;
  }
  uint64_t n = ++foreignFrames_;
  if (n == 1) {
    cout << describe() << "ignore frame proto:" << proto << ", len:" << length << '\n';
    return;
  }
  uint64_t power = 10;
  // Finds the smallest power of ten not below n: n = 10 stops at 10 and is logged, n = 11 goes on
  // to 100 and stays silent.
  while (power < n)
    power *= 10;
  if (power == n)
    cout << describe() << "ignored " << static_cast<unsigned long long>(n) << " frames of other protos"
         << '\n';
}

void PlainConn::frameInput(unsigned char const* data, unsigned length) {
  // With no receive callback set, the bytes are dropped, not kept for later.
  if (receive_)
    receive_(data, length);
}

void PlainConn::onMediumClosed(string reason) {
  reportClosed(reason);
}

}  // namespace ob
