// A WebSocket client's connection to a table, as a browser makes it, on Boost.Beast's client side: the same
// calls as ClientLink, so a test's computer client or the load generator can sit over either transport.
// Everything runs when polled: a server in the same thread is never waited for.
#pragma once

// Boost 1.74's Asio uses std::exchange without including its header.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "net/net_host.h"
#include "net/protocol.h"

namespace quindora::net::testing {

class WsLink {
 public:
  using Event = ClientLink::Event;

  WsLink() = default;
  WsLink(const WsLink&) = delete;
  WsLink& operator=(const WsLink&) = delete;

  void SetLocalAddress(std::string address) { local_ = std::move(address); }
  // The path asked for (tests of the wrong one).
  void SetPath(std::string path) { path_ = std::move(path); }

  bool StartConnect(const std::string& host, int port, std::string& error) {
    namespace asio = boost::asio;
    conn_ = std::make_shared<Conn>(io_);
    boost::system::error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    if (ec) {
      error = "not a numeric address: " + host;
      return false;
    }
    auto& socket = boost::beast::get_lowest_layer(conn_->ws).socket();
    socket.open(address.is_v4() ? asio::ip::tcp::v4() : asio::ip::tcp::v6(), ec);
    if (!local_.empty()) socket.bind({asio::ip::make_address(local_, ec), 0}, ec);
    if (ec) {
      error = ec.message();
      return false;
    }
    auto conn = conn_;
    const std::string where = host + ":" + std::to_string(port);
    socket.async_connect({address, static_cast<unsigned short>(port)}, [conn, where, path = path_](auto ec) {
      if (ec) {
        conn->Closed = true;
        return;
      }
      conn->ws.binary(true);
      conn->ws.async_handshake(where, path, [conn](auto hec) {
        if (hec) {
          conn->Closed = true;
          return;
        }
        conn->Events.push_back(Event{Event::Opened, {}});
        Read(conn);
      });
    });
    return true;
  }

  bool Connected() const { return conn_ && conn_->Open(); }

  void Send(const Message& m) { SendBytes(Encode(m)); }
  // Raw bytes as one binary frame; a text frame with `text`.
  void SendBytes(const std::vector<std::uint8_t>& bytes, bool text = false) {
    if (!Connected()) return;
    boost::system::error_code ec;
    conn_->ws.text(text);
    conn_->ws.write(boost::asio::buffer(bytes), ec);
    conn_->ws.binary(true);
  }

  // Waits at most waitMs for traffic, taking none of it (Poll does).
  void Wait(int waitMs) {
    if (!conn_ || !conn_->Events.empty() || conn_->Closed) return;
    if (io_.stopped()) io_.restart();
    io_.run_one_for(std::chrono::milliseconds(waitMs));
    io_.poll();
  }

  Event Poll(int waitMs) {
    if (!conn_) return Event{Event::Closed, {}};
    if (conn_->Events.empty()) {
      if (io_.stopped()) io_.restart();
      if (waitMs > 0) {
        io_.run_one_for(std::chrono::milliseconds(waitMs));
      }
      io_.poll();
    }
    if (!conn_->Events.empty()) {
      Event ev = std::move(conn_->Events.front());
      conn_->Events.pop_front();
      return ev;
    }
    if (conn_->Closed && !conn_->ToldClosed) {
      conn_->ToldClosed = true;
      return Event{Event::Closed, {}};
    }
    return Event{};
  }

  // Closes with a closing handshake, waiting at most waitMs for it.
  void Close(int waitMs) {
    if (!Connected()) return;
    auto conn = conn_;
    conn->ws.async_close(boost::beast::websocket::close_code::normal, [conn](auto) {});
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (!conn->Closed && std::chrono::steady_clock::now() < until) {
      if (io_.stopped()) io_.restart();
      io_.run_one_for(std::chrono::milliseconds(10));
    }
  }

  // Drops the connection without a word, as a killed browser tab would.
  void Kill() {
    if (!conn_) return;
    boost::system::error_code ec;
    boost::beast::get_lowest_layer(conn_->ws).socket().close(ec);
  }

 private:
  struct Conn {
    explicit Conn(boost::asio::io_context& io) : ws(io) {}
    bool Open() const { return !Closed && ws.is_open(); }
    boost::beast::websocket::stream<boost::beast::tcp_stream> ws;
    boost::beast::flat_buffer buffer;
    std::deque<Event> Events;
    bool Closed = false;
    bool ToldClosed = false;
  };

  static void Read(const std::shared_ptr<Conn>& conn) {
    conn->ws.async_read(conn->buffer, [conn](auto ec, std::size_t) {
      if (ec) {
        conn->Closed = true;
        return;
      }
      const auto data = conn->buffer.cdata();
      const auto* bytes = static_cast<const std::uint8_t*>(data.data());
      conn->Events.push_back(Event{Event::Packet, std::vector<std::uint8_t>(bytes, bytes + data.size())});
      conn->buffer.consume(conn->buffer.size());
      Read(conn);
    });
  }

  boost::asio::io_context io_{1};
  std::shared_ptr<Conn> conn_;
  std::string local_;
  std::string path_ = "/table";
};

}  // namespace quindora::net::testing
