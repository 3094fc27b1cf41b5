// Bad and slow clients: the host closes what it must and keeps serving others.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <unistd.h>

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <future>
#include <sstream>
#include <thread>

#include "host_process.hpp"
#include "http_client.hpp"

namespace lumo::test {
namespace {
using namespace std::chrono_literals;
namespace net = boost::asio;

class Robustness : public ::testing::Test {
 protected:
  void SetUp() override {
    host.start();
    ASSERT_TRUE(host.waitUntilServing(5s));
  }
  void TearDown() override {
    EXPECT_TRUE(host.running());
    EXPECT_EQ(portHolders(), std::vector<pid_t>{host.pid()});
  }
  void expectStillServing() {
    EXPECT_TRUE(host.running());
    EXPECT_EQ(request(http::verb::get, "/").result_int(), 200);
  }
  HostProcess host;
};

// Reads until the peer closes; gives the bytes that came.
std::string readUntilClosed(net::ip::tcp::socket& socket) {
  std::string data;
  boost::system::error_code ec;
  net::read(socket, net::dynamic_buffer(data), ec);
  return data;
}

TEST_F(Robustness, UnfinishedRequestHeadIsClosedAfterFiveSecondsWhileOthersAreServed) {
  net::io_context ioc;
  auto slow = connectToHost(ioc);
  net::write(slow, net::buffer(std::string("GET / HT")));
  const auto start = std::chrono::steady_clock::now();
  auto closed = std::async(std::launch::async, [&] {
    readUntilClosed(slow);
    return std::chrono::steady_clock::now() - start;
  });
  std::this_thread::sleep_for(500ms);
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(request(http::verb::get, "/").result_int(), 200);
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
  const auto waited = closed.get();
  EXPECT_GE(waited, 4500ms);
  EXPECT_LT(waited, 7s);
}

TEST_F(Robustness, SlowBodyIsNotCutOff) {
  net::io_context ioc;
  auto socket = connectToHost(ioc);
  net::write(socket,
             net::buffer(std::string("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nConnection: close\r\n\r\n")));
  std::this_thread::sleep_for(6s);
  net::write(socket, net::buffer(std::string("abc")));
  boost::beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(64 * 1024 * 1024);
  http::read(socket, buffer, parser);
  EXPECT_EQ(parser.get().result_int(), 200);
  EXPECT_EQ(parser.get().body(), readFile(LUMO_PAGE_FILE));
}

TEST_F(Robustness, BodyThatFallsSilentIsGivenUpWhileOneThatKeepsComingIsRead) {
  // Silent: half the declared body, then nothing.
  net::io_context ioc;
  auto silent = connectToHost(ioc);
  net::write(silent, net::buffer(std::string("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nabcde")));
  const auto lastByte = std::chrono::steady_clock::now();
  auto given = std::async(std::launch::async, [&] {
    // A host that never gives up must fail this test, not hang it.
    std::string answer;
    bool closed = false;
    net::async_read(
        silent, net::dynamic_buffer(answer), [&](boost::system::error_code, std::size_t) { closed = true; });
    ioc.run_for(20s);
    return std::make_tuple(closed, answer, std::chrono::steady_clock::now() - lastByte);
  });
  // Moving: one byte every 3 seconds, longer in all than the silence allowed.
  auto moving = connectToHost(ioc);
  net::write(moving,
             net::buffer(std::string("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nConnection: close\r\n\r\n")));
  for (char c : std::string("vwxyz")) {
    std::this_thread::sleep_for(3s);
    net::write(moving, net::buffer(&c, 1));
  }
  boost::beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(64 * 1024 * 1024);
  http::read(moving, buffer, parser);
  EXPECT_EQ(parser.get().result_int(), 200);
  EXPECT_EQ(parser.get().body(), readFile(LUMO_PAGE_FILE));

  const auto [closed, answer, waited] = given.get();
  EXPECT_TRUE(closed);
  if (closed) EXPECT_EQ(answer, "");
  EXPECT_GE(waited, 9s);
  EXPECT_LT(waited, 13s);
  expectStillServing();
}

TEST_F(Robustness, MalformedAndOversizedHeadsGetAnErrorOrACloseNeverACrash) {
  const std::string hugeField = "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(100 * 1024, 'a') + "\r\n\r\n";
  std::string manyFields = "GET / HTTP/1.1\r\nHost: x\r\n";
  for (int i = 0; i < 5000; ++i) manyFields += "X-" + std::to_string(i) + ": v\r\n";
  manyFields += "\r\n";
  const std::string cases[] = {
      std::string("\x00\x01\x02garbage\r\n\r\n", 14),
      "GET\r\n\r\n",
      "GET / HTTP/9.9\r\n\r\n",
      "GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
      "GET / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n",
      "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
      "POST / HTTP/1.1\r\nContent-Length: 2000000\r\n\r\n" + std::string(2000000, 'b'),
      hugeField,
      manyFields,
  };
  for (const auto& raw : cases) {
    SCOPED_TRACE(raw.substr(0, 40));
    net::io_context ioc;
    auto socket = connectToHost(ioc);
    boost::system::error_code ec;
    net::write(socket, net::buffer(raw), ec);
    const std::string answer = readUntilClosed(socket);
    // Either nothing (closed) or an error status; never the page.
    EXPECT_EQ(answer.find("200 OK"), std::string::npos);
    expectStillServing();
  }
}

TEST_F(Robustness, ClientsVanishingMidTransferDoNotHurt) {
  for (int i = 0; i < 50; ++i) {
    net::io_context ioc;
    auto socket = connectToHost(ioc);
    net::write(socket, net::buffer(std::string("GET / HTTP/1.1\r\nHost: x\r\n\r\n")));
    if (i % 2) {
      // Reset instead of an orderly close.
      socket.set_option(net::socket_base::linger(true, 0));
    }
    socket.close();
  }
  expectStillServing();
}
// The host's CPU time so far (user and system), from /proc.
std::chrono::milliseconds cpuTime(pid_t pid) {
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long long ticks = 0;
  // Fields 14 and 15 of the line; the text after the name starts at field 3.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i >= 14) ticks += std::stoll(field);
  }
  return std::chrono::milliseconds(ticks * 1000 / ::sysconf(_SC_CLK_TCK));
}

// One GET on a fresh connection, waiting at most `limit` for the whole reply.
// Gives the status, or 0 when no complete reply came in time.
int getWithin(std::chrono::milliseconds limit) {
  net::io_context ioc;
  auto socket = connectToHost(ioc);
  net::write(socket, net::buffer(std::string("GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")));
  boost::beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(64 * 1024 * 1024);
  int status = 0;
  http::async_read(socket, buffer, parser, [&](boost::system::error_code ec, std::size_t) {
    if (!ec) status = parser.get().result_int();
  });
  ioc.run_for(limit);
  return status;
}

TEST(StalledClients, CannotUseUpTheDescriptorsOrTheProcessor) {
  // Clients that declare a body and never send it, more of them than the
  // host has descriptors.
  HostProcess host;
  host.start({"/bin/sh", "-c", "ulimit -n 64 && exec \"$0\""});
  ASSERT_TRUE(host.waitUntilServing(5s));
  net::io_context ioc;
  std::vector<net::ip::tcp::socket> stalled;
  for (int i = 0; i < 100; ++i) {
    stalled.push_back(connectToHost(ioc));
    net::write(stalled.back(), net::buffer(std::string("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n")));
  }
  const auto cpuBefore = cpuTime(host.pid());
  const auto windowStart = std::chrono::steady_clock::now();

  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(getWithin(4s), 200);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);

  std::this_thread::sleep_until(windowStart + 2s);
  const auto busy = cpuTime(host.pid()) - cpuBefore;
  EXPECT_LT(busy, 300ms) << "of processor time in a 2 s window";
  EXPECT_TRUE(host.running());
}

// One figure of /proc/PID/status, in kB.
long statusKb(pid_t pid, const std::string& name) {
  std::istringstream status(readFile("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
  }
  return -1;
}

// Whether every connection to or from the page port has handed on all it
// was sent: nothing waiting in either side's queues.
bool pagePortQueuesEmpty() {
  std::istringstream table(readFile("/proc/net/tcp"));
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues;
    fields >> slot >> local >> remote >> state >> queues;
    const bool pagePort = local.ends_with(":A30B") || remote.ends_with(":A30B");
    if (pagePort && state == "01" && queues != "00000000:00000000") return false;
  }
  return true;
}

// Sends as much of the bytes as the host takes; stops when it closes.
void sendUntilClosed(net::ip::tcp::socket& socket, const std::string& head, std::size_t fillerBytes) {
  boost::system::error_code ec;
  net::write(socket, net::buffer(head), ec);
  const std::string filler(1 << 20, 'a');
  for (std::size_t sent = 0; !ec && sent < fillerBytes; sent += filler.size()) {
    net::write(socket, net::buffer(filler, std::min(filler.size(), fillerBytes - sent)), ec);
  }
}

TEST(Memory, WhatClientsSendCannotGrowTheHost) {
  struct Case {
    const char* what;
    int connections;
    std::string head;
    std::size_t filler;
  };
  const Case cases[] = {
      // A chunk header whose extensions never end.
      {"endless chunk extension",
       1,
       "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n1;",
       std::size_t{64} << 20},
      // Bodies within the body limit, all but their last byte sent.
      {"bodies held open one byte short",
       24,
       "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1048576\r\n\r\n",
       (std::size_t{1} << 20) - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh host each time: the peak a case reaches stays on record.
    HostProcess host;
    host.start();
    ASSERT_TRUE(host.waitUntilServing(5s));
    ASSERT_EQ(request(http::verb::get, "/").result_int(), 200);
    const long idle = statusKb(host.pid(), "VmHWM");
    net::io_context ioc;
    std::vector<net::ip::tcp::socket> clients;
    for (int i = 0; i < c.connections; ++i) {
      clients.push_back(connectToHost(ioc));
      sendUntilClosed(clients.back(), c.head, c.filler);
    }
    for (int i = 0; i < 2000 && !pagePortQueuesEmpty(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(pagePortQueuesEmpty()) << "the host stopped reading";
    const long peak = statusKb(host.pid(), "VmHWM");
    EXPECT_LT(peak - idle, 8 * 1024) << "kB more at the peak than when idle (" << idle << " kB)";
    EXPECT_TRUE(host.running());
    EXPECT_EQ(request(http::verb::get, "/").result_int(), 200);
  }
}
}  // namespace
}  // namespace lumo::test
