#include "port_owner.hpp"

#include <thread>

#include "host_config.hpp"

namespace lumo {
bool portHeldByOwnHost(unsigned short port) {
  return recognisedWithinAttempts([port] { return holderIsOwnHostNow(port); });
}

bool recognisedWithinAttempts(const std::function<bool()>& look) {
  // A copy started at the same moment may hold the port and not yet be
  // recognisable: look again a few times before calling the holder a stranger.
  for (int attempt = 0;; ++attempt) {
    if (look()) return true;
    if (attempt == kOwnerCheckAttempts - 1) return false;
    std::this_thread::sleep_for(kOwnerCheckPause);
  }
}
}  // namespace lumo
