// One descriptor sent as SCM_RIGHTS beside the bytes of a sendmsg: the link's writer and the
// tests' loader end attach it alike.
#pragma once

#include <sys/socket.h>

#include <cstring>

namespace ob {

// Room for the control message; it must live until the sendmsg has been made.
struct FdControl {
  alignas(cmsghdr) char bytes[CMSG_SPACE(sizeof(int))];
};

// Attaches fd to the message through the control room.
inline void attachFd(msghdr& mh, FdControl& control, int fd) {
  mh.msg_control = control.bytes;
  mh.msg_controllen = sizeof control.bytes;
  cmsghdr* c = CMSG_FIRSTHDR(&mh);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
}

}  // namespace ob
