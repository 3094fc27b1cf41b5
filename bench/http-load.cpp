// A small closed-loop HTTP load generator for bench/host-bench.sh where wrk is
// not installed: N keep-alive connections, each sending GET / and reading the
// whole reply before the next, for a fixed time. Prints requests per second.
// Usage: http-load PORT CONNECTIONS SECONDS
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {
int connectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<unsigned short>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Nagle's algorithm is switched off so that a small request leaves at once and no delay of the
  // sender's own enters the measured rate.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads one reply framed by Content-Length; false on any failure.
bool readReply(int fd, std::string& pending) {
  char chunk[65536];
  // pending is searched before the first recv because an earlier read may already have brought in
  // the start of this reply.
  std::size_t headEnd;
  while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    pending.append(chunk, static_cast<std::size_t>(n));
  }
  const std::size_t at = pending.find("Content-Length: ");
  // A match beyond headEnd lies in the body, so it counts as a missing header.
  if (at == std::string::npos || at > headEnd) return false;
  // With the blank line found at 90 and a length of 12, total is 90 + 4 + 12 = 106. The 16 skips
  // "Content-Length: " itself, and strtoull stops at the CR after the digits.
  const std::size_t total = headEnd + 4 + std::strtoull(pending.c_str() + at + 16, nullptr, 10);
  while (pending.size() < total) {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    pending.append(chunk, static_cast<std::size_t>(n));
  }
  pending.erase(0, total);
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const int port = std::atoi(argv[1]);
  const int connections = std::atoi(argv[2]);
  const auto duration = std::chrono::seconds(std::atoi(argv[3]));
  const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  std::atomic<long> done{0};
  std::atomic<long> errors{0};
  const auto end = std::chrono::steady_clock::now() + duration;
  std::vector<std::thread> workers;
  for (int i = 0; i < connections; ++i) {
    // Capturing by reference works because main joins every worker before its locals go. The
    // descriptor and the buffer belong to one worker alone; only the two atomic counters are
    // written by several.
    workers.emplace_back([&] {
      int fd = -1;
      std::string pending;
      // The clock is read only between exchanges, so a reply under way at the end is still
      // finished and counted.
      while (std::chrono::steady_clock::now() < end) {
        if (fd < 0) {
          // Bytes left from a broken connection would otherwise be parsed as the head of the next
          // reply.
          pending.clear();
          fd = connectTo(port);
          if (fd < 0) {
            ++errors;
            continue;
          }
        }
        // MSG_NOSIGNAL turns a send to a closed peer into an error return; without it SIGPIPE
        // would end the whole process.
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()) ||
            !readReply(fd, pending)) {
          ++errors;
          ::close(fd);
          fd = -1;
          continue;
        }
        ++done;
      }
      if (fd >= 0) ::close(fd);
    });
  }
  for (auto& w : workers) w.join();
  std::printf("%.1f %ld\n", static_cast<double>(done) / static_cast<double>(duration.count()), errors.load());
  return 0;
}
