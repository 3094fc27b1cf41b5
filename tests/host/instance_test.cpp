// Single-instance guard: whoever holds the port, a new start only opens the
// browser at the page address and ends with status 0.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "host_process.hpp"
#include "http_client.hpp"

namespace lumo::test {
namespace {
using namespace std::chrono_literals;
constexpr const char* kAddress = "http://127.0.0.1:41739/";

// The launcher is started, not waited for: give the recorder a moment.
std::vector<std::string> openedSoon(const HostProcess& host) {
  for (int i = 0; i < 100 && host.openedAddresses().empty(); ++i) std::this_thread::sleep_for(10ms);
  return host.openedAddresses();
}

TEST(SingleInstance, FirstStartServesAndOpensTheBrowserOnce) {
  HostProcess host;
  const auto started = std::chrono::steady_clock::now();
  host.start();
  ASSERT_TRUE(waitUntilAccepting(5s));
  while (host.openedAddresses().empty() && std::chrono::steady_clock::now() - started < 3s) {
    std::this_thread::sleep_for(5ms);
  }
  const auto opened = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(host.openedAddresses(), std::vector<std::string>{kAddress});
  EXPECT_GE(opened, 250ms);
  EXPECT_LT(opened, 2s);
  EXPECT_TRUE(host.running());
}

TEST(SingleInstance, SecondStartOpensTheBrowserAndExitsWhileTheFirstServes) {
  HostProcess first;
  first.start();
  ASSERT_TRUE(waitUntilAccepting(5s));
  HostProcess second;
  second.start();
  EXPECT_EQ(second.waitExit(1s), std::optional<int>(0));
  EXPECT_EQ(openedSoon(second), std::vector<std::string>{kAddress});
  EXPECT_TRUE(first.running());
  EXPECT_EQ(request(http::verb::get, "/").result_int(), 200);
}

TEST(SingleInstance, PortHeldByAnotherProgramMakesTheHostExit) {
  // This test process plays the other program: a plain listener on the port.
  // Address reuse, as most servers ask for it, and as the earlier tests'
  // connections in TIME_WAIT require; it still never lets a second socket
  // bind a listening port.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(41739);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(fd, 4), 0);
  HostProcess host;
  host.start();
  EXPECT_EQ(host.waitExit(1s), std::optional<int>(0));
  EXPECT_EQ(openedSoon(host), std::vector<std::string>{kAddress});
  ::close(fd);
}

TEST(SingleInstance, ListensOnTheLoopbackAddressOnly) {
  HostProcess host;
  host.start();
  ASSERT_TRUE(waitUntilAccepting(5s));
  // Another loopback address of the machine is not served.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(41739);
  ::inet_pton(AF_INET, "127.0.0.2", &addr.sin_addr);
  EXPECT_NE(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
}
}  // namespace
}  // namespace lumo::test
