// The serving loop in this process, with a handler that fails.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <stdexcept>
#include <thread>

#include "host_config.hpp"
#include "http_client.hpp"
#include "listener.hpp"
#include "page_server.hpp"

namespace lumo {
namespace {
TEST(Serving, AFailingHandlerIsCountedAndServingGoesOn) {
  boost::asio::io_context ioc;
  auto listener = openListener(ioc, kListenAddress, kListenPort);
  ASSERT_TRUE(listener);
  const FileSet files = [](std::string_view) { return std::optional<std::string_view>{"<p>page</p>"}; };
  PageServer server(ioc, std::move(*listener), files);
  // Queued before any connection exists, so one thread meets both failures first.
  for (int i = 0; i < 2; ++i) boost::asio::post(ioc, [] { throw std::runtime_error("handler failed"); });
  std::thread serving([&server] { server.serve(1); });

  const test::Reply reply = test::request(http::verb::get, "/");
  EXPECT_EQ(reply.result_int(), 200);
  EXPECT_EQ(reply.body(), "<p>page</p>");
  EXPECT_EQ(server.failedHandlers(), 2u);

  ioc.stop();
  serving.join();
}
}  // namespace
}  // namespace lumo
