#include "port_owner.hpp"

#include <thread>

#include "host_config.hpp"

namespace lumo {
bool portHeldByOwnHost(unsigned short port) {
  // A copy started at the same moment may hold the port and not yet be
  // recognisable: look again a few times before calling the holder a stranger.
  for (int attempt = 0;; ++attempt) {
    if (holderIsOwnHostNow(port)) return true;
    if (attempt == kOwnerCheckAttempts - 1) return false;
    std::this_thread::sleep_for(kOwnerCheckPause);
  }
}
}  // namespace lumo
