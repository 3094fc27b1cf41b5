#include "page_server.hpp"

#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host_config.hpp"
#include "inheritance.hpp"

namespace lumo {
namespace beast = boost::beast;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {
// Limits stay finite and explicit: request heads are small, and the page
// needs no request body at all (a body is read only to keep the
// connection's framing intact).
constexpr std::uint32_t kHeaderLimit = 16 * 1024;
constexpr std::uint64_t kBodyLimit = 1024 * 1024;
// What one connection may hold unparsed: a head, plus the most one read asks
// the socket for. A line the parser cannot end (a chunk header whose
// extensions never stop) fills it and the connection is closed.
constexpr std::size_t kOneRead = 64 * 1024;
constexpr std::size_t kBufferLimit = kHeaderLimit + kOneRead;

constexpr std::string_view kNotFound = "404 page not found\n";
constexpr std::string_view kPageMissing = "App file missing\n";

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The request target's path without the query, percent-decoded. Gives
// nothing for a malformed escape, which can never name "/".
std::optional<std::string> decodedPath(std::string_view target) {
  target = target.substr(0, target.find('?'));
  std::string path;
  path.reserve(target.size());
  for (std::size_t i = 0; i < target.size(); ++i) {
    if (target[i] != '%') {
      path.push_back(target[i]);
      continue;
    }
    if (i + 2 >= target.size()) return std::nullopt;
    const int hi = hexValue(target[i + 1]);
    const int lo = hexValue(target[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    path.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return path;
}

bool outOfResources(beast::error_code ec) {
  return ec == net::error::no_descriptors || ec == net::error::no_buffer_space || ec == net::error::no_memory ||
         ec == boost::system::errc::too_many_files_open_in_system;
}

Response plainTextError(http::status status, std::string_view message, unsigned version) {
  Response res{status, version};
  res.set(http::field::content_type, "text/plain; charset=utf-8");
  res.set("X-Content-Type-Options", "nosniff");
  res.body() = {message.data(), message.size()};
  return res;
}

// One connection: read a request head (within the time limit), its body
// (while it keeps coming), answer, and go round again while the client keeps
// the connection open.
class Connection : public TrackedConnection, public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, const FileSet& files) : stream_(std::move(socket)), files_(files) {}

  void start() { readHead(); }

  void closeSoon() override {
    net::post(stream_.get_executor(), [self = shared_from_this()] { self->close(); });
  }

 private:
  void readHead() {
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    parser_->body_limit(kBodyLimit);
    stream_.expires_after(kHeaderReadTimeout);
    http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->onHead(ec);
    });
  }

  void onHead(beast::error_code ec) {
    if (ec) return close();
    markActive();
    if (parser_->is_done()) return answer();
    readBody();
  }

  // A body is limited only by silence: one that stops arriving is given up,
  // one that keeps coming, however slowly, is read to its end.
  void readBody() {
    stream_.expires_after(kBodyStallTimeout);
    http::async_read_some(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->onBodyPart(ec);
    });
  }

  void onBodyPart(beast::error_code ec) {
    if (ec) return close();
    markActive();
    if (parser_->is_done()) return answer();
    readBody();
  }

  void answer() {
    stream_.expires_never();
    const Request& request = parser_->get();
    response_ = respond(request, files_);
    response_.keep_alive(request.keep_alive());
    response_.prepare_payload();
    serializer_.emplace(response_);
    auto written = [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onWritten(ec); };
    // HEAD gets the same head as GET and no body.
    if (request.method() == http::verb::head) {
      http::async_write_header(stream_, *serializer_, std::move(written));
    } else {
      http::async_write(stream_, *serializer_, std::move(written));
    }
  }

  void onWritten(beast::error_code ec) {
    // A client that went away mid-transfer is not worth reporting.
    if (ec || !response_.keep_alive()) return close();
    markActive();
    readHead();
  }

  void close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.close();
  }

  beast::tcp_stream stream_;
  const FileSet& files_;
  beast::flat_buffer buffer_{kBufferLimit};
  std::optional<http::request_parser<DiscardedBody>> parser_;
  Response response_;
  std::optional<http::response_serializer<http::span_body<const char>>> serializer_;
};
}  // namespace

Response respond(const Request& request, const FileSet& files) {
  const auto path = decodedPath(request.target());
  if (!path || *path != "/") return plainTextError(http::status::not_found, kNotFound, request.version());
  const auto page = files ? files(kPageName) : std::nullopt;
  if (!page) return plainTextError(http::status::internal_server_error, kPageMissing, request.version());
  Response res{http::status::ok, request.version()};
  res.set(http::field::content_type, "text/html; charset=utf-8");
  res.set(http::field::cache_control, "no-store");
  res.body() = {page->data(), page->size()};
  return res;
}

PageServer::PageServer(net::io_context& ioc, tcp::acceptor listener, FileSet files)
    : ioc_(ioc),
      listener_(std::move(listener)),
      files_(std::move(files)),
      connections_(affordableConnections()),
      acceptPause_(ioc) {}

void PageServer::acceptNext() {
  listener_.async_accept(net::make_strand(ioc_),
                         [this](beast::error_code ec, tcp::socket socket) { onAccept(ec, std::move(socket)); });
}

void PageServer::onAccept(beast::error_code ec, tcp::socket socket) {
  if (ec) return pauseAccepting(ec);
  keepFromChildren(socket);
  auto connection = std::make_shared<Connection>(std::move(socket), files_);
  connections_.add(connection);
  connection->start();
  acceptNext();
}

// A failed accept fails again at once if retried at once: wait a little, and
// when descriptors ran out, free one by closing the quietest connection.
void PageServer::pauseAccepting(beast::error_code ec) {
  if (ec == net::error::operation_aborted) return;
  if (outOfResources(ec)) connections_.closeQuietest();
  acceptPause_.expires_after(kAcceptRetryPause);
  acceptPause_.async_wait([this](beast::error_code) { acceptNext(); });
}

void PageServer::serve(unsigned threads) {
  acceptNext();
  auto runLoop = [this] {
    // A failure inside one connection's handler must not end serving; it is
    // counted so that it does not pass unseen.
    for (;;) {
      try {
        ioc_.run();
        return;
      } catch (...) {
        failedHandlers_.fetch_add(1, std::memory_order_relaxed);
      }
    }
  };
  std::vector<std::thread> workers;
  for (unsigned i = 1; i < threads; ++i) workers.emplace_back(runLoop);
  runLoop();
  for (auto& t : workers) t.join();
}
}  // namespace lumo
