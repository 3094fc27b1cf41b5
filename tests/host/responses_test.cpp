// What a client of the loopback endpoint sees, request by request.
#include <gtest/gtest.h>

#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include "host_process.hpp"
#include "http_client.hpp"

namespace lumo::test {
namespace {
class Responses : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    host = new HostProcess();
    host->start();
    ASSERT_TRUE(waitUntilAccepting(std::chrono::seconds(5)));
  }
  static void TearDownTestSuite() {
    delete host;
    host = nullptr;
  }
  static HostProcess* host;
};
HostProcess* Responses::host = nullptr;

struct PageCase {
  http::verb method;
  std::string target;
  std::string body;
};

TEST_F(Responses, RootGivesThePageForEveryMethodAndQuery) {
  const std::string page = readFile(LUMO_PAGE_FILE);
  ASSERT_GT(page.size(), 1000u);
  const PageCase cases[] = {
      {http::verb::get, "/", ""},
      {http::verb::get, "/?x=1", ""},
      {http::verb::post, "/", "abc"},
      {http::verb::put, "/?a=b&c", "some body"},
      {http::verb::delete_, "/", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(http::to_string(c.method)) + " " + c.target);
    const Reply reply = request(c.method, c.target, c.body);
    EXPECT_EQ(reply.result_int(), 200);
    EXPECT_EQ(reply[http::field::content_type], "text/html; charset=utf-8");
    EXPECT_EQ(reply[http::field::cache_control], "no-store");
    EXPECT_TRUE(reply.find(http::field::last_modified) == reply.end());
    EXPECT_TRUE(reply.find(http::field::etag) == reply.end());
    EXPECT_TRUE(reply.find(http::field::content_encoding) == reply.end());
    EXPECT_EQ(reply.body(), page);
  }
}

TEST_F(Responses, HeadGivesThePageHeadersWithoutBody) {
  const Reply reply = request(http::verb::head, "/");
  EXPECT_EQ(reply.result_int(), 200);
  EXPECT_EQ(reply[http::field::content_type], "text/html; charset=utf-8");
  EXPECT_EQ(reply[http::field::cache_control], "no-store");
  EXPECT_TRUE(reply.body().empty());
  // The connection carries nothing after the head: a second request on it works.
}

TEST_F(Responses, OtherPathsAreNotFound) {
  for (const std::string target : {"/index.html", "/favicon.ico", "/%2e%2e/", "/%2F", "//", "/x/", "/%zz"}) {
    SCOPED_TRACE(target);
    const Reply reply = request(http::verb::get, target);
    EXPECT_EQ(reply.result_int(), 404);
    EXPECT_EQ(reply.body(), "404 page not found\n");
    EXPECT_EQ(reply[http::field::content_type], "text/plain; charset=utf-8");
    EXPECT_EQ(reply["X-Content-Type-Options"], "nosniff");
  }
}

TEST_F(Responses, KeepAliveServesSeveralRequestsOnOneConnection) {
  const std::string raw =
      "HEAD / HTTP/1.1\r\nHost: x\r\n\r\n"
      "GET /favicon.ico HTTP/1.1\r\nHost: x\r\n\r\n"
      "GET /?again HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  boost::asio::io_context ioc;
  auto socket = connectToHost(ioc);
  boost::asio::write(socket, boost::asio::buffer(raw));
  boost::beast::flat_buffer buffer;
  int statuses[3];
  for (int i = 0; i < 3; ++i) {
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    parser.skip(i == 0);
    http::read(socket, buffer, parser);
    statuses[i] = parser.get().result_int();
    if (i == 2) EXPECT_EQ(parser.get().body(), readFile(LUMO_PAGE_FILE));
  }
  EXPECT_EQ(statuses[0], 200);
  EXPECT_EQ(statuses[1], 404);
  EXPECT_EQ(statuses[2], 200);
}
}  // namespace
}  // namespace lumo::test
