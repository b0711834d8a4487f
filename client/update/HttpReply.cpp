// Reading the update's HTTP reply.
#include "client/update/HttpReply.h"

#include <cstdio>

namespace {

constexpr char badResponse[] = "bad http response from cloud";

}  // namespace

unsigned HttpReply::percent() const {
  if (contentLength_ == 0)
    return 0;
  // Both are at most the body limit, far below 2^57: the product cannot overflow.
  return unsigned(received_ * 100 / contentLength_);
}

HttpReply::State HttpReply::fail(string const& text) {
  state_ = State::failed;
  error_ = text;
  pending_.clear();
  return state_;
}

HttpReply::State HttpReply::feed(unsigned char const* data, unsigned length, Sink const& sink) {
  if (state_ == State::failed || state_ == State::complete)
    return state_;
  unsigned used = 0;
  if (state_ == State::head) {
    // Only the bytes that may still belong to the head are kept aside.
    unsigned room = maxHead_ + 4 - pending_.size();
    unsigned take = length < room ? length : room;
    unsigned before = pending_.size();
    pending_.append(reinterpret_cast<char const*>(data), take);
    unsigned end = pending_.find("\r\n\r\n", before >= 3 ? before - 3 : 0);
    if (end == string::npos) {
      if (pending_.size() >= maxHead_ + 4)
        return fail(string(badResponse) + ": head too long");
      return state_;
    }
    if (end > maxHead_)
      return fail(string(badResponse) + ": head too long");
    head_ = pending_.substr(0, end);
    for (char& c : head_) {
      if (c >= 'A' && c <= 'Z')
        c = char(c - 'A' + 'a');
    }
    used = end + 4 - before;
    pending_.clear();
    if (readHead() == State::failed)
      return state_;
  }
  unsigned rest = length - used;
  uint64_t wanted = contentLength_ - received_;
  unsigned take = rest < wanted ? rest : unsigned(wanted);
  if (take > 0) {
    if (!sink(data + used, take))
      return fail("could not write the package");
    received_ += take;
  }
  if (received_ == contentLength_)
    state_ = State::complete;
  return state_;
}

HttpReply::State HttpReply::readHead() {
  // "http/1.x <code> <reason>": anything else is no HTTP/1 reply.
  unsigned code = 0;
  if (head_.size() < 12 || head_.compare(0, 7, "http/1.") != 0 || head_[8] != ' ')
    return fail(badResponse);
  for (unsigned i = 9; i < 12; ++i) {
    char c = head_[i];
    if (c < '0' || c > '9')
      return fail(badResponse);
    code = code * 10 + unsigned(c - '0');
  }
  status_ = code;
  if (code != 200) {
    char text[64];
    std::snprintf(text, sizeof text, "%s: status %u", badResponse, code);
    return fail(text);
  }
  // The header must start a line: "x-content-length:" is another header.
  unsigned at = head_.find("\r\ncontent-length:");
  if (at == string::npos)
    return fail(badResponse);
  unsigned pos = at + 17;
  while (pos < head_.size() && (head_[pos] == ' ' || head_[pos] == '\t'))
    ++pos;
  uint64_t value = 0;
  unsigned digits = 0;
  while (pos < head_.size() && head_[pos] >= '0' && head_[pos] <= '9') {
    if (++digits > 18)
      return fail(string(badResponse) + ": content length too large");
    value = value * 10 + uint64_t(head_[pos] - '0');
    ++pos;
  }
  while (pos < head_.size() && (head_[pos] == ' ' || head_[pos] == '\t'))
    ++pos;
  if (digits == 0 || (pos < head_.size() && head_[pos] != '\r'))
    return fail(badResponse);
  // A length of 0 used to leave the reader looking for a second head for ever.
  if (value == 0)
    return fail(string(badResponse) + ": empty package");
  if (value > maxBody_) {
    char text[96];
    std::snprintf(text, sizeof text, "package too large: %llu bytes, at most %llu", (unsigned long long)value,
                  (unsigned long long)maxBody_);
    return fail(text);
  }
  contentLength_ = value;
  state_ = State::body;
  return state_;
}
