#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace lumo {
// A connection as the registry sees it: when it last moved, and a way to
// close it from outside its own handlers.
class TrackedConnection {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~TrackedConnection() = default;
  // Closes the connection on its own strand; safe from any thread.
  virtual void closeSoon() = 0;
  void markActive() { lastActive_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed); }
  Clock::rep lastActive() const { return lastActive_.load(std::memory_order_relaxed); }

 private:
  std::atomic<Clock::rep> lastActive_{Clock::now().time_since_epoch().count()};
};

// The live connections, held to a cap so that clients that stall cannot use
// up the process's descriptors: past the cap, the connection that has been
// quiet longest (idle between requests, or stalled) is closed first.
class ConnectionRegistry {
 public:
  explicit ConnectionRegistry(std::size_t cap) : cap_(cap) {}
  void add(const std::shared_ptr<TrackedConnection>& connection);
  // Closes the connection quiet longest; false when there is none.
  bool closeQuietest();

 private:
  bool closeQuietestLocked();
  const std::size_t cap_;
  std::mutex mutex_;
  std::vector<std::weak_ptr<TrackedConnection>> live_;
};

// How many connections this process can afford at once: the fixed ceiling,
// or fewer when the descriptor limit leaves less room.
std::size_t affordableConnections();
}  // namespace lumo
