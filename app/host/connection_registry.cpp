/*
 * Tracks connections through weak references, so being listed never prolongs a connection's life,
 * and asks the longest-quiet one to close when the cap is passed.
 */
#include "connection_registry.hpp"

#include <algorithm>

#include "host_config.hpp"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace lumo {
void ConnectionRegistry::add(const std::shared_ptr<TrackedConnection>& connection) {
  std::lock_guard lock(mutex_);
  // Expired entries go first, so that they don't count towards the cap.
  std::erase_if(live_, [](const auto& c) { return c.expired(); });
  live_.push_back(connection);
  if (live_.size() > cap_) closeQuietestLocked();
}

bool ConnectionRegistry::closeQuietest() {
  std::lock_guard lock(mutex_);
  return closeQuietestLocked();
}

bool ConnectionRegistry::closeQuietestLocked() {
  std::shared_ptr<TrackedConnection> quietest;
  std::size_t at = 0;
  for (std::size_t i = 0; i < live_.size(); ++i) {
    auto c = live_[i].lock();
    if (c && (!quietest || c->lastActive() < quietest->lastActive())) {
      quietest = std::move(c);
      at = i;
    }
  }
  if (!quietest) return false;
  // Dropped from the list at once: closeSoon may only queue the close, and a second call could
  // otherwise pick the same connection again.
  live_.erase(live_.begin() + static_cast<std::ptrdiff_t>(at));
  quietest->closeSoon();
  return true;
}

std::size_t affordableConnections() {
#ifndef _WIN32
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    // Descriptors the process needs besides connections: standard streams,
    // the listener, the event loop's own, a launched browser's.
    const auto room = limit.rlim_cur > kReservedDescriptors ? limit.rlim_cur - kReservedDescriptors : 1;
    // A soft limit of 100 leaves 100 - 16 = 84; one of 16 or less still gives 1.
    return std::min<std::size_t>(kMaxConnections, room);
  }
#endif
  return kMaxConnections;
}
}  // namespace lumo
