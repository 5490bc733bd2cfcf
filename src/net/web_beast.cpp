// The web side on Boost.Beast over Boost.Asio, built into libquindora-web.so: one io_context that the
// table's loop runs for a moment each round, plain HTTP for the page's files, WebSocket at /table.
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

// Boost 1.74's Asio uses std::exchange without including its header.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <map>
#include <system_error>

#include "i18n/i18n.h"
#include "net/web_side.h"

namespace quindora::net {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;

// A translated printf pattern filled in (glibc's printf follows a translation's %1$s, %2$s order). The module
// links nothing of the game's, so it cannot use the game's Printf; the catalogue is the game's, looked up by _().
__attribute__((format(printf, 1, 2))) std::string Fill(const char* pattern, ...) {
  // vsnprintf writes at most 511 characters and always ends them with a terminator, so a longer
  // filled-in text is cut short rather than overflowing.
  char text[512];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  return text;
}

// The longest request head a browser needs; a longer one is answered 431 and closed.
constexpr std::uint32_t kHeaderLimit = 8 * 1024;

// The steady clock never goes backwards, but its starting point is arbitrary. Only differences
// between two of these values mean anything, as in lastHeard_ and SilentMs.
std::uint64_t NowMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// A client's address as the ENet side writes it: IPv4 in dots even when it came over an IPv6 socket.
std::string AddressText(asio::ip::address a) {
  // A v4-mapped IPv6 address is turned back into its plain IPv4 form. A client then counts as one
  // address in the per-address tallies, whichever socket family carried it.
  if (a.is_v6() && a.to_v6().is_v4_mapped()) a = asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6());
  return a.to_string();
}

// The client's own address in the proxy's X-Forwarded-For: the last entry, the one the proxy added.
std::optional<std::string> ForwardedFor(std::string_view header) {
  // With no comma the whole header is the entry. For "a, b" the part after the last comma is " b",
  // and the trims below leave "b".
  const std::size_t comma = header.rfind(',');
  std::string_view last = comma == std::string_view::npos ? header : header.substr(comma + 1);
  while (!last.empty() && (last.front() == ' ' || last.front() == '\t')) last.remove_prefix(1);
  while (!last.empty() && (last.back() == ' ' || last.back() == '\t')) last.remove_suffix(1);
  beast::error_code ec;
  const asio::ip::address a = asio::ip::make_address(std::string(last), ec);
  // An entry that does not parse as an address, such as the empty text after a trailing comma,
  // gives nothing, and the proxy's own address is then kept.
  if (ec) return std::nullopt;
  return AddressText(a);
}

std::string_view ContentType(const fs::path& file) {
  static const std::map<std::string, std::string_view, std::less<>> kTypes = {
      {".html", "text/html; charset=utf-8"},   {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},     {".json", "application/json"},
      {".png", "image/png"},                   {".webp", "image/webp"},
      {".wav", "audio/wav"},                   {".ogg", "audio/ogg"},
      {".svg", "image/svg+xml"},               {".ico", "image/vnd.microsoft.icon"},
      {".txt", "text/plain; charset=utf-8"},   {".map", "application/json"},
  };
  // The lookup is case-sensitive: ".PNG" matches no entry and is served as
  // application/octet-stream.
  const auto it = kTypes.find(file.extension().string());
  return it == kTypes.end() ? std::string_view("application/octet-stream") : it->second;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decoding happens before the caller's checks for '\0', '\\' and ".." segments. This way an
// encoded "%2F" or "%2E%2E" is judged as the character it stands for.
std::optional<std::string> PercentDecoded(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Fewer than two characters after a '%' fails the whole path. For "%4" at the end: i = 0, size
    // = 2, and 2 >= 2 refuses it. "%41" passes with size 3.
    if (i + 2 >= s.size()) return std::nullopt;
    const int hi = HexDigit(s[i + 1]);
    const int lo = HexDigit(s[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // "%41" gives 4 * 16 + 1 = 65, the letter 'A'.
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

class Server;

// A place among the plain HTTP connections, held from the accept until the connection closes or its
// WebSocket handshake is done.
class HttpSlot {
 public:
  // Holds one count in the server's total and per-address tallies for as long as the object lives.
  // Copying is deleted, so a count is never released twice.
  HttpSlot(Server& server, std::string address);
  ~HttpSlot();
  HttpSlot(const HttpSlot&) = delete;
  HttpSlot& operator=(const HttpSlot&) = delete;

 private:
  Server& server_;
  std::string address_;
};

class WsSession;
class HttpSession;

class Server final : public WebSide {
 public:
  explicit Server(const WebSideOptions& options) : options_(options) {}
  // Clearing the map drops its references, so sessions then live only through handlers still
  // queued in io_. Those are freed when io_ is destroyed, before the tallies that HttpSlot's
  // destructor touches.
  ~Server() override {
    beast::error_code ec;
    acceptor_.close(ec);
    peers_.clear();
  }

  bool Listen(std::string& error);
  int Port() const override { return port_; }
  void Wait(int alsoFd, int waitMs) override;
  // A context that ran out of work stays stopped until restarted. poll then runs every ready
  // handler without blocking.
  void Flush() override {
    if (io_.stopped()) io_.restart();
    io_.poll();
  }
  std::vector<WebEvent> TakeEvents() override {
    std::vector<WebEvent> out;
    out.swap(events_);
    return out;
  }
  bool Send(std::uint64_t peer, const std::uint8_t* data, std::size_t size) override;
  void Close(std::uint64_t peer) override;
  void Drop(std::uint64_t peer) override;
  std::uint64_t SilentMs(std::uint64_t peer) const override;
  // Sessions are entered at Upgrade, before their handshake ends, so this count includes
  // connections that never produce an Opened event.
  int Peers() const override { return static_cast<int>(peers_.size()); }

  // From the sessions.
  const WebSideOptions& Options() const { return options_; }
  const fs::path& Root() const { return root_; }
  void Upgrade(beast::tcp_stream stream, http::request<http::empty_body> request, std::string address,
               std::unique_ptr<HttpSlot> slot);
  void Opened(std::uint64_t peer, const std::string& address, const std::string& via) {
    events_.push_back(WebEvent{WebEvent::Opened, peer, address, via, {}, false});
  }
  void Received(std::uint64_t peer, std::vector<std::uint8_t> bytes, bool text) {
    events_.push_back(WebEvent{WebEvent::Message, peer, {}, {}, std::move(bytes), text});
  }
  void Finished(std::uint64_t peer, bool wasOpen);
  void Hold(const std::string& address) {
    ++http_;
    ++httpByAddress_[address];
  }
  void Release(const std::string& address) {
    --http_;
    // An address leaves the map when its last connection goes, so the map only holds addresses
    // with live HTTP connections.
    if (--httpByAddress_[address] <= 0) httpByAddress_.erase(address);
  }

 private:
  void Accept();
  void Accepted(tcp::socket socket);

  WebSideOptions options_;
  fs::path root_;
  int port_ = 0;
  std::vector<WebEvent> events_;
  int http_ = 0;
  std::map<std::string, int> httpByAddress_;
  std::map<std::uint64_t, std::shared_ptr<WsSession>> peers_;
  // Peer ids count up from 1 and are never reused while the server lives.
  std::uint64_t nextPeer_ = 1;
  // Declared after what the sessions touch when they go: the context frees them as it goes itself.
  asio::io_context io_{1};
  // A duplicate of the host's descriptor, because the descriptor object closes what it holds when
  // reset or destroyed.
  std::optional<asio::posix::stream_descriptor> watch_;
  int watchFd_ = -1;
  bool watching_ = false;
  // Constructed on io_, so it must be declared after it.
  tcp::acceptor acceptor_{io_};
};

HttpSlot::HttpSlot(Server& server, std::string address) : server_(server), address_(std::move(address)) {
  server_.Hold(address_);
}
HttpSlot::~HttpSlot() { server_.Release(address_); }

// One WebSocket peer: reads message after message, writes its queue one frame at a time, pings on a timer.
class WsSession : public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(Server& server, std::uint64_t id, beast::tcp_stream stream, std::string address, std::string via,
            std::unique_ptr<HttpSlot> slot)
      : server_(server),
        id_(id),
        ws_(std::move(stream)),
        address_(std::move(address)),
        via_(std::move(via)),
        slot_(std::move(slot)),
        pingTimer_(ws_.get_executor()),
        closeTimer_(ws_.get_executor()) {}

  // The request is kept in a member because async_accept reads it until the handshake completes.
  // The TCP stream's own timer is switched off since the WebSocket timeouts replace it. Messages
  // longer than LongestFrame make the read fail and finish the session. Outgoing messages go as
  // single binary frames. Pings, pongs and closes from the peer all count as being heard from.
  void Start(http::request<http::empty_body> request) {
    request_ = std::move(request);
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = std::chrono::milliseconds(server_.Options().HandshakeMs);
    timeouts.idle_timeout = websocket::stream_base::none();  // silence is the table's to judge
    timeouts.keep_alive_pings = false;
    ws_.set_option(timeouts);
    ws_.read_message_max(server_.Options().LongestFrame);
    ws_.binary(true);
    ws_.auto_fragment(false);
    ws_.control_callback([this](websocket::frame_type, beast::string_view) { lastHeard_ = NowMs(); });
    ws_.async_accept(request_, [self = shared_from_this()](beast::error_code ec) { self->Accepted(ec); });
  }

  // Once the queued bytes would pass SendQueueBytes, the peer is dropped outright rather than the
  // message skipped. With a cap of 1000 and 900 queued, a 200-byte message drops the connection.
  bool Send(const std::uint8_t* data, std::size_t size) {
    if (finished_ || closing_) return false;
    if (queued_ + size > server_.Options().SendQueueBytes) {
      Drop();
      return false;
    }
    // The bytes are copied because the caller's buffer is not kept. Only one write is in flight at
    // a time, so a second WriteNext is started only when none runs.
    queue_.emplace_back(data, data + size);
    queued_ += size;
    if (!writing_) WriteNext();
    return true;
  }

  // When a write is in flight, the close frame waits until WriteNext empties the queue, so
  // messages sent before Close still go out first. The timer bounds that wait.
  void Close() {
    if (finished_ || closing_) return;
    closing_ = true;
    // However the other end behaves, the connection is gone after the handshake time.
    closeTimer_.expires_after(std::chrono::milliseconds(server_.Options().HandshakeMs));
    closeTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (!ec) self->Drop();
    });
    if (!writing_) SendClose();
  }

  // Closing the socket makes pending reads and writes complete with errors. Their handlers then
  // reach Finish, which the finished_ flag turns into a no-op.
  void Drop() {
    beast::error_code ec;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ec);
    beast::get_lowest_layer(ws_).close();
    Finish();
  }

  // Measured from the handshake, the last message or the last control frame, which includes the
  // pongs to SchedulePing's pings.
  std::uint64_t SilentMs() const { return NowMs() - lastHeard_; }

 private:
  // A failed handshake finishes with open_ still false, so no Closed event follows for a peer that
  // never opened. On success the HTTP slot is released: an open WebSocket no longer counts against
  // the HTTP limits.
  void Accepted(beast::error_code ec) {
    if (ec) {
      Finish();
      return;
    }
    open_ = true;
    slot_.reset();
    lastHeard_ = NowMs();
    server_.Opened(id_, address_, via_);
    Read();
    SchedulePing();
  }

  void Read() {
    // Each completion is one whole message. The buffer is emptied after handing the bytes over,
    // and the next read is started only then, so messages reach the host in order.
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) {
        self->Finish();
        return;
      }
      self->lastHeard_ = NowMs();
      const auto data = self->buffer_.cdata();
      const auto* bytes = static_cast<const std::uint8_t*>(data.data());
      self->server_.Received(self->id_, std::vector<std::uint8_t>(bytes, bytes + data.size()), self->ws_.got_text());
      self->buffer_.consume(self->buffer_.size());
      self->Read();
    });
  }

  void WriteNext() {
    if (queue_.empty()) {
      writing_ = false;
      if (closing_) SendClose();
      return;
    }
    writing_ = true;
    ws_.async_write(asio::buffer(queue_.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) {
        self->Drop();
        return;
      }
      // The count is lowered only after the write completes, so bytes in flight still count toward
      // the send-queue cap.
      self->queued_ -= self->queue_.front().size();
      self->queue_.pop_front();
      self->WriteNext();
    });
  }

  // Sent at most once, whether it is reached from Close or from WriteNext draining the queue.
  void SendClose() {
    if (closeSent_ || finished_) return;
    closeSent_ = true;
    ws_.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code ec) {
      if (ec) self->Drop();
      // Otherwise the pending read ends when the other side's close arrives.
    });
  }

  // The timer re-arms itself on every tick until it is cancelled or the session finishes. A ping
  // whose answer is still outstanding is not doubled. A failed ping drops the peer.
  void SchedulePing() {
    pingTimer_.expires_after(std::chrono::milliseconds(server_.Options().PingMs));
    pingTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec || self->finished_) return;
      if (!self->pinging_ && !self->closing_) {
        self->pinging_ = true;
        self->ws_.async_ping({}, [self](beast::error_code pingError) {
          self->pinging_ = false;
          if (pingError) self->Drop();
        });
      }
      self->SchedulePing();
    });
  }

  // The timers are cancelled so their handlers end and release their hold on the session. After
  // server_.Finished removes the map entry, only pending handlers keep the session alive.
  void Finish() {
    if (finished_) return;
    finished_ = true;
    pingTimer_.cancel();
    closeTimer_.cancel();
    slot_.reset();
    server_.Finished(id_, open_);
  }

  Server& server_;
  std::uint64_t id_;
  websocket::stream<beast::tcp_stream> ws_;
  std::string address_;
  std::string via_;
  std::unique_ptr<HttpSlot> slot_;
  http::request<http::empty_body> request_;
  beast::flat_buffer buffer_;
  std::deque<std::vector<std::uint8_t>> queue_;
  std::size_t queued_ = 0;
  asio::steady_timer pingTimer_;
  asio::steady_timer closeTimer_;
  std::uint64_t lastHeard_ = NowMs();
  bool open_ = false;
  bool writing_ = false;
  bool pinging_ = false;
  bool closing_ = false;
  bool closeSent_ = false;
  bool finished_ = false;
};

// One plain HTTP connection: request after request for the page's files, until one asks for the table.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  // address_ is declared before slot_, so it is copied before slot_'s constructor moves the same
  // string. Reordering these members would leave address_ empty.
  HttpSession(Server& server, tcp::socket socket, std::string address)
      : server_(server),
        stream_(std::move(socket)),
        address_(address),
        slot_(std::make_unique<HttpSlot>(server, std::move(address))) {}

  void Start() { ReadNext(); }

 private:
  void ReadNext() {
    // A parser serves one message only, so each request gets a fresh one. It reads the head alone,
    // and the idle timer bounds the wait for it.
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    stream_.expires_after(std::chrono::milliseconds(server_.Options().HttpIdleMs));
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->Head(ec); });
  }

  void Head(beast::error_code ec) {
    if (ec == http::error::header_limit) {
      Reply(http::status::request_header_fields_too_large, "The request's header is too long.\n", false);
      return;
    }
    // A peer that went away or stayed idle is closed without a reply. Any other parse error gets a
    // 400, and the connection closes.
    if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::connection_reset ||
        ec == asio::error::eof) {
      Shut();
      return;
    }
    if (ec) {
      Reply(http::status::bad_request, "Bad request.\n", false);
      return;
    }
    auto& request = parser_->get();
    const std::string target(request.target());
    // The query and fragment are cut off before any path comparison, so "/table?x=1" still matches
    // the table path.
    const std::string path = target.substr(0, target.find_first_of("?#"));
    if (websocket::is_upgrade(request)) {
      if (path != kWebTablePath) {
        Reply(http::status::not_found, "Not found.\n", false);
        return;
      }
      // The timer is switched off before the stream changes hands because WsSession sets its own
      // timeouts. The slot travels with it, so the connection stays counted until its handshake
      // ends.
      stream_.expires_never();
      server_.Upgrade(std::move(stream_), parser_->release(), address_, std::move(slot_));
      return;
    }
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
      Reply(http::status::method_not_allowed, "Only GET and HEAD are answered here.\n", false);
      return;
    }
    // A GET with a body is not one a browser sends: answered, then closed rather than the body read.
    const bool keepAlive = request.keep_alive() && parser_->is_done();
    ServeFile(path, request.method() == http::verb::head, keepAlive);
  }

  void ServeFile(const std::string& rawPath, bool head, bool keepAlive) {
    const std::optional<std::string> path = PercentDecoded(rawPath);
    if (!path || path->empty() || path->front() != '/' || path->find('\0') != std::string::npos ||
        path->find('\\') != std::string::npos) {
      Reply(http::status::bad_request, "Bad request.\n", false);
      return;
    }
    std::string relative = path->substr(1);
    // Every '/'-separated segment is checked, including an empty last one. "img/a.png" is checked
    // as "img" then "a.png". "img/.x/a.png" stops at ".x" with a 404, and any ".." segment gets a
    // 400.
    for (std::size_t start = 0; start <= relative.size();) {
      const std::size_t end = std::min(relative.find('/', start), relative.size());
      const std::string_view part = std::string_view(relative).substr(start, end - start);
      if (part == "..") {
        Reply(http::status::bad_request, "Bad request.\n", false);
        return;
      }
      // No hidden files, and no folder listings.
      if (!part.empty() && part.front() == '.') {
        Reply(http::status::not_found, "Not found.\n", keepAlive);
        return;
      }
      start = end + 1;
    }
    const fs::path& root = server_.Root();
    // Without a page folder, only the root and index.html are answered, with a short text.
    if (root.empty()) {
      if (relative.empty() || relative == "index.html") {
        Reply(http::status::ok, "The browser page is not installed with this table. Its game can join it.\n",
              keepAlive, head);
      } else {
        Reply(http::status::not_found, "Not found.\n", keepAlive, head);
      }
      return;
    }
    if (relative.empty()) relative = "index.html";
    std::error_code error;
    // weakly_canonical resolves links and dot segments, and the comparison then requires every
    // element of the canonical root to lead the result. A root "/srv/page" accepts
    // "/srv/page/img/a.png". A link resolving elsewhere fails the match and gets a 404, as does a
    // folder, since it is not a regular file.
    const fs::path file = fs::weakly_canonical(root / relative, error);
    // Nothing outside the page's folder, through a link or otherwise.
    const auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (error || rootEnd != root.end() || !fs::is_regular_file(file, error)) {
      Reply(http::status::not_found, "Not found.\n", keepAlive, head);
      return;
    }
    // Pictures and sounds (in the folder's subfolders) do not change while a table runs; the page does.
    const bool lasting = relative.find('/') != std::string::npos;
    // Files in a subfolder may be cached for 604800 seconds, which is 7 * 24 * 3600, a week.
    // Top-level files are revalidated on each use.
    const char* cache = lasting ? "public, max-age=604800" : "no-cache";
    if (head) {
      http::response<http::empty_body> res{http::status::ok, 11};
      res.set(http::field::content_type, ContentType(file));
      res.set(http::field::cache_control, cache);
      res.content_length(fs::file_size(file, error));
      res.keep_alive(keepAlive);
      Write(std::move(res));
      return;
    }
    http::file_body::value_type body;
    beast::error_code ec;
    // Opening can still fail after the checks above, for example through permissions, and that
    // failure is answered as not found.
    body.open(file.c_str(), beast::file_mode::scan, ec);
    if (ec) {
      Reply(http::status::not_found, "Not found.\n", keepAlive);
      return;
    }
    http::response<http::file_body> res{std::piecewise_construct, std::make_tuple(std::move(body)),
                                        std::make_tuple(http::status::ok, 11)};
    res.set(http::field::content_type, ContentType(file));
    res.set(http::field::cache_control, cache);
    res.set("X-Content-Type-Options", "nosniff");
    // Sets Content-Length from the opened file's size.
    res.prepare_payload();
    res.keep_alive(keepAlive);
    Write(std::move(res));
  }

  void Reply(http::status status, std::string_view text, bool keepAlive, bool head = false) {
    http::response<http::string_body> res{status, 11};
    res.set(http::field::content_type, "text/plain; charset=utf-8");
    res.set(http::field::cache_control, "no-cache");
    // A 405 must name the methods that are allowed.
    if (status == http::status::method_not_allowed) res.set(http::field::allow, "GET, HEAD");
    res.body() = text;
    res.prepare_payload();
    if (head) res.body().clear();  // the length stays the one a GET would get
    res.keep_alive(keepAlive);
    Write(std::move(res));
  }

  // The response sits in a shared pointer captured by the handler, so it outlives the asynchronous
  // write. A write error, or a response marked not to keep the connection, closes it. Otherwise
  // the same connection reads its next request.
  template <class Body>
  void Write(http::response<Body>&& response) {
    auto held = std::make_shared<http::response<Body>>(std::move(response));
    stream_.expires_after(std::chrono::milliseconds(server_.Options().HttpIdleMs));
    http::async_write(stream_, *held, [self = shared_from_this(), held](beast::error_code ec, std::size_t) {
      if (ec || !held->keep_alive()) {
        self->Shut();
        return;
      }
      self->ReadNext();
    });
  }

  // Once the socket is closed, no handler holds the session, so it is freed and its slot lowers
  // the HTTP counts.
  void Shut() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.close();
  }

  Server& server_;
  beast::tcp_stream stream_;
  std::string address_;
  std::unique_ptr<HttpSlot> slot_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
};

bool Server::Listen(std::string& error) {
  // Every browser's seat is a socket: a table server with hundreds of tables needs more descriptors than
  // the usual soft limit of 1,024, and may take up to its hard limit.
  rlimit files{};
  // The hard limit is the most an unprivileged process may raise to. Failure of either call is
  // ignored, and the soft limit stays as it was.
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  std::error_code fsError;
  if (!options_.PageFolder.empty() && fs::is_directory(options_.PageFolder, fsError)) {
    // root_ stays empty when the folder is missing or cannot be resolved, and ServeFile then gives
    // the placeholder replies.
    root_ = fs::canonical(options_.PageFolder, fsError);
    if (fsError) root_.clear();
  }
  beast::error_code ec;
  tcp::endpoint endpoint;
  if (options_.Bind.empty()) {
    // Both families on one socket where the machine has IPv6; IPv4 alone where it has not.
    endpoint = tcp::endpoint(tcp::v6(), static_cast<unsigned short>(options_.Port));
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(asio::ip::v6_only(false), ec);
    // Failing to open an IPv6 socket, or to accept IPv4 on it, falls back to an IPv4-only socket
    // on the same port.
    if (ec) {
      acceptor_.close(ec);
      endpoint = tcp::endpoint(tcp::v4(), static_cast<unsigned short>(options_.Port));
      acceptor_.open(endpoint.protocol(), ec);
    }
  } else {
    const asio::ip::address address = asio::ip::make_address(options_.Bind, ec);
    if (ec) {
      error = Fill(_("\"%s\" is not an address of this machine"), options_.Bind.c_str());
      return false;
    }
    endpoint = tcp::endpoint(address, static_cast<unsigned short>(options_.Port));
    acceptor_.open(endpoint.protocol(), ec);
  }
  // Reusing the address lets a restarted server bind while connections of the old one still linger
  // in the kernel.
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    // TRANSLATORS: the port's number, then the system's reason in parentheses.
    error = Fill(_("TCP port %d cannot be had (%s)"), options_.Port, ec.message().c_str());
    return false;
  }
  // With Port 0 the system picks a free port, and this reads back the one actually bound.
  port_ = acceptor_.local_endpoint().port();
  Accept();
  return true;
}

// The loop stops only when accepting is aborted or the acceptor is closed, as the destructor does.
// Any other error skips that one connection and keeps accepting.
void Server::Accept() {
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
    if (!ec) Accepted(std::move(socket));
    Accept();
  });
}

void Server::Accepted(tcp::socket socket) {
  beast::error_code ec;
  const tcp::endpoint remote = socket.remote_endpoint(ec);
  if (ec) return;
  const std::string address = AddressText(remote.address());
  const auto it = httpByAddress_.find(address);
  // fromAddress counts connections already held. With HttpPerAddress at 4 and four open, the fifth
  // is closed. The trusted proxy is spared the per-address bound but not the total.
  const int fromAddress = it == httpByAddress_.end() ? 0 : it->second;
  // Past the bounds a connection is closed at once: an HTTP client sees a reset and may try again.
  if (http_ >= options_.HttpConnections ||
      (address != options_.TrustedProxy && fromAddress >= options_.HttpPerAddress)) {
    socket.close(ec);
    return;
  }
  // Disabling Nagle's algorithm sends small table messages at once instead of waiting to coalesce
  // them.
  socket.set_option(tcp::no_delay(true), ec);
  std::make_shared<HttpSession>(*this, std::move(socket), address)->Start();
}

void Server::Upgrade(beast::tcp_stream stream, http::request<http::empty_body> request, std::string address,
                     std::unique_ptr<HttpSlot> slot) {
  std::string via;
  // Only a connection from the trusted proxy with a parseable X-Forwarded-For is re-addressed. Its
  // client becomes the address, and the proxy's own goes in via. Otherwise via stays empty.
  if (!options_.TrustedProxy.empty() && address == options_.TrustedProxy) {
    const auto forwarded = request.find("X-Forwarded-For");
    if (forwarded != request.end()) {
      if (auto client = ForwardedFor(forwarded->value())) {
        via = address;
        address = *client;
      }
    }
  }
  const std::uint64_t id = nextPeer_++;
  auto session = std::make_shared<WsSession>(*this, id, std::move(stream), std::move(address), std::move(via),
                                             std::move(slot));
  // The session enters the map before its handshake, so Send, Close and Drop can reach it while
  // the handshake runs.
  peers_.emplace(id, session);
  session->Start(std::move(request));
}

void Server::Finished(std::uint64_t peer, bool wasOpen) {
  // A Closed event only follows an Opened one, so the host sees matching pairs for each peer.
  if (wasOpen) events_.push_back(WebEvent{WebEvent::Closed, peer, {}, {}, {}, false});
  peers_.erase(peer);
}

void Server::Wait(int alsoFd, int waitMs) {
  // A new descriptor replaces the old watch. Resetting closes the old duplicate, which cancels its
  // pending wait.
  if (alsoFd >= 0 && alsoFd != watchFd_) {
    watch_.reset();
    watching_ = false;
    watch_.emplace(io_, ::dup(alsoFd));
    watchFd_ = alsoFd;
  }
  if (watch_ && !watching_) {
    watching_ = true;
    // The handler only clears the flag. Its purpose is to make run_one_for return as soon as the
    // host's descriptor becomes readable.
    watch_->async_wait(asio::posix::descriptor_base::wait_read, [this](beast::error_code) { watching_ = false; });
  }
  // Asio watches descriptors edge-triggered: traffic that came before the watch began is looked for here.
  if (alsoFd >= 0 && waitMs > 0) {
    pollfd ready{alsoFd, POLLIN, 0};
    if (::poll(&ready, 1, 0) > 0) waitMs = 0;
  }
  if (io_.stopped()) io_.restart();
  // Waits at most waitMs for one handler to run, then runs everything else already ready without
  // blocking.
  if (waitMs > 0) io_.run_one_for(std::chrono::milliseconds(waitMs));
  io_.poll();
}

bool Server::Send(std::uint64_t peer, const std::uint8_t* data, std::size_t size) {
  const auto it = peers_.find(peer);
  if (it == peers_.end()) return false;
  // The session may drop itself (and leave the map) while sending: held here until it is done.
  const std::shared_ptr<WsSession> session = it->second;
  return session->Send(data, size);
}

void Server::Close(std::uint64_t peer) {
  const auto it = peers_.find(peer);
  if (it == peers_.end()) return;
  const std::shared_ptr<WsSession> session = it->second;
  session->Close();
}

void Server::Drop(std::uint64_t peer) {
  const auto it = peers_.find(peer);
  if (it == peers_.end()) return;
  const std::shared_ptr<WsSession> session = it->second;
  session->Drop();
}

std::uint64_t Server::SilentMs(std::uint64_t peer) const {
  const auto it = peers_.find(peer);
  // An unknown peer reads as 0 ms silent.
  return it == peers_.end() ? 0 : it->second->SilentMs();
}

}  // namespace

// extern "C" keeps the name unmangled so the host can find it in the loaded library. The caller
// owns the returned server. On failure, error holds the reason, null is returned, and the
// unique_ptr frees the server.
extern "C" __attribute__((visibility("default"))) WebSide* QuindoraWebStart(const WebSideOptions& options,
                                                                             std::string& error) {
  auto server = std::make_unique<Server>(options);
  if (!server->Listen(error)) return nullptr;
  return server.release();
}

}  // namespace quindora::net
