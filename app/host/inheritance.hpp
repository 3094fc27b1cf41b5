#pragma once
#ifndef _WIN32
#include <fcntl.h>
#endif

namespace lumo {
// The host's sockets are never handed to the programs it starts: a browser
// started through the launcher outlives the host, and holding the listener it
// would keep the port taken and unanswered after the host ends. Windows
// starts the launcher without handle inheritance, so there is nothing to do.
template <typename Socket>
void keepFromChildren(Socket& socket) {
#ifndef _WIN32
  const int fd = socket.native_handle();
  const int flags = ::fcntl(fd, F_GETFD);
  if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
#else
  (void)socket;
#endif
}
}  // namespace lumo
