// What a client of the loopback endpoint sees, request by request.
#include <gtest/gtest.h>

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include "host_process.hpp"
#include "http_client.hpp"

namespace lumo::test {
namespace {
// One host process serves the whole suite, so a test must leave it running and able to answer the
// next one. A test that stopped it would fail in its own TearDown.
class Responses : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    host = new HostProcess();
    host->start();
    ASSERT_TRUE(host->waitUntilServing(std::chrono::seconds(5)));
  }
  // After every request, the host that answered is still our child.
  void TearDown() override {
    EXPECT_TRUE(host->running());
    // Comparing the whole list also catches a second process holding the port, not just a missing
    // host.
    EXPECT_EQ(portHolders(), std::vector<pid_t>{host->pid()});
  }
  static void TearDownTestSuite() {
    // Deleted here rather than left to the static pointer, which would never run the destructor.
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
  // Guards the body comparison below: with an empty page file, an empty reply would match it and
  // prove nothing.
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
    // No validators may be sent, so a client has nothing to make a conditional request with.
    EXPECT_TRUE(reply.find(http::field::last_modified) == reply.end());
    EXPECT_TRUE(reply.find(http::field::etag) == reply.end());
    EXPECT_TRUE(reply.find(http::field::content_encoding) == reply.end());
    EXPECT_EQ(reply.body(), page);
  }
}

TEST_F(Responses, HeadGivesThePageHeadWithTheLengthOfThePageAndNothingAfterIt) {
  // Read the raw bytes until the host closes: a parser told that a reply to
  // HEAD has no body would hide a body that is sent anyway.
  boost::asio::io_context ioc;
  auto socket = connectToHost(ioc);
  boost::asio::write(socket,
                     boost::asio::buffer(std::string("HEAD / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")));
  std::string raw;
  boost::system::error_code ec;
  boost::asio::read(socket, boost::asio::dynamic_buffer(raw), ec);
  // A read into a dynamic buffer with no completion condition ends only on an error, so eof is the
  // good outcome: the host closed in an orderly way. A reset would show up as a different code.
  ASSERT_EQ(ec, boost::asio::error::eof);
  const std::size_t headEnd = raw.find("\r\n\r\n");
  ASSERT_NE(headEnd, std::string::npos) << raw.substr(0, 200);
  // The 4 is the length of the blank line's \r\n\r\n, which still belongs to the head.
  EXPECT_EQ(raw.size(), headEnd + 4) << "bytes after the head";

  http::response_parser<http::empty_body> parser;
  // Makes the parser treat the message as complete after the head; otherwise the non-zero
  // Content-Length would have it expect a body.
  parser.skip(true);
  boost::beast::error_code parseError;
  parser.put(boost::asio::buffer(raw.data(), headEnd + 4), parseError);
  ASSERT_FALSE(parseError) << parseError.message();
  const auto& head = parser.get();
  EXPECT_EQ(head.result_int(), 200);
  EXPECT_EQ(head[http::field::content_type], "text/html; charset=utf-8");
  EXPECT_EQ(head[http::field::cache_control], "no-store");
  EXPECT_EQ(head[http::field::content_length], std::to_string(readFile(LUMO_PAGE_FILE).size()));
}

// Only a path of exactly "/" is the page: "//" and the escaped slash "/%2F" are not folded into
// it, and the invalid escape "/%zz" gets the same 404 as an unknown name.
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

// All three requests go out in one write before any reply is read, so the host must also keep the
// replies in request order.
TEST_F(Responses, KeepAliveServesSeveralRequestsOnOneConnection) {
  const std::string raw =
      "HEAD / HTTP/1.1\r\nHost: x\r\n\r\n"
      "GET /favicon.ico HTTP/1.1\r\nHost: x\r\n\r\n"
      "GET /?again HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  boost::asio::io_context ioc;
  auto socket = connectToHost(ioc);
  boost::asio::write(socket, boost::asio::buffer(raw));
  // Shared by all three reads: one read may pull in the start of the next reply, and a new buffer
  // per reply would lose those bytes.
  boost::beast::flat_buffer buffer;
  int statuses[3];
  for (int i = 0; i < 3; ++i) {
    // A parser handles a single message, so each reply needs a new one.
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    // The first reply answers HEAD. Its Content-Length announces a page that never follows, and
    // without the skip the parser would swallow the next replies as that body.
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
