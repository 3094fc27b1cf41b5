#pragma once
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/http.hpp>
#include <cstddef>

#include "connection_registry.hpp"
#include "discarded_body.hpp"
#include "embedded_files.hpp"

namespace lumo {
namespace http = boost::beast::http;

using Request = http::request<DiscardedBody>;
// Every reply body is static memory (the embedded page or a fixed message),
// so responses point at it instead of copying it.
using Response = http::response<http::span_body<const char>>;

// The page handler: "/" (any method, any query) gets the page, any other path 404.
Response respond(const Request& request, const FileSet& files);

// Serves an open listener until the io_context is stopped; each connection is
// handled on its own, so a slow client holds up nobody else, and the number
// of connections is capped, so many of them cannot starve the rest.
class PageServer {
 public:
  PageServer(boost::asio::io_context& ioc, boost::asio::ip::tcp::acceptor listener, FileSet files);
  // Runs the serving threads; returns only if serving ends.
  void serve(unsigned threads);
  // How many handlers ended in an exception; serving went on after each.
  std::size_t failedHandlers() const { return failedHandlers_.load(std::memory_order_relaxed); }

 private:
  void acceptNext();
  void onAccept(boost::system::error_code ec, boost::asio::ip::tcp::socket socket);
  void pauseAccepting(boost::system::error_code ec);

  boost::asio::io_context& ioc_;
  boost::asio::ip::tcp::acceptor listener_;
  FileSet files_;
  ConnectionRegistry connections_;
  boost::asio::steady_timer acceptPause_;
  std::atomic<std::size_t> failedHandlers_{0};
};
}  // namespace lumo
