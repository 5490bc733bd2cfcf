// The network ends of a table over ENet: the server that holds tables and their players' connections, and
// a client's single connection to it. One ENet packet carries one protocol message on reliable channel 0.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "net/protocol.h"
#include "net/table_server.h"

struct _ENetHost;
struct _ENetPeer;

namespace quindora::net {

class ConnectionGate;
class WebSide;
struct WebEvent;

// Bounds on what strangers can make the server hold; times in milliseconds.
// PerAddress and Pending hold from a connection's first datagram: a request past them goes unanswered, but
// for one more, which is let in to be told why (REFUSED 6) and counts until it is gone.
struct ServerLimits {
  int PerAddress = 8;                 // connections from one address at once, half-open and closing ones too
  int Pending = 64;                   // connections that have not said HELLO yet
  std::uint64_t HelloTimeoutMs = 10000;  // a connection that says nothing for this long is closed
  std::uint64_t SilenceMs = 15000;       // a peer that answers nothing for this long counts as dropped
  std::uint64_t HandshakeMs = 3000;      // a handshake unfinished, or a closing connection not gone: dropped
};

// The table's web side: browsers take seats over WebSocket at /table on a TCP port, where the browser page
// is served too.
struct WebServeOptions {
  std::optional<int> Port;  // none: the table's UDP port number; 0: any free port
  std::filesystem::path PageFolder;  // the browser page's files; empty: `/` says the page is not installed
  std::string TrustedProxy;  // a reverse proxy whose X-Forwarded-For names the browser's address
  std::filesystem::path Module;  // the web module to load; empty: beside the program, or where installed
  std::string PublicUrl;  // the link the table gives for browsers (behind a proxy); empty: its own address
};

struct ServeOptions {
  std::string Bind;  // the address to listen on; empty: every address of the machine
  int Port = kDefaultPort;  // 0: any free port (tests read Port() afterwards)
  std::vector<std::string> Codes;  // one table per code
  TableSettings Table;
  std::optional<std::uint64_t> Seed;  // none: each table's deals from the system
  ServerLimits Limits;
  std::optional<WebServeOptions> Web;  // none: no web side (ENet only)
};

// Six letters and digits from the system's randomness, none that reads like another (no O and 0, I and 1).
std::string RandomCode();

class TableHost {
 public:
  TableHost(ServeOptions options, std::ostream& log, std::ostream& err);
  ~TableHost();
  TableHost(const TableHost&) = delete;
  TableHost& operator=(const TableHost&) = delete;

  // Listens; false with the reason when the address cannot be had.
  bool Open(std::string& error);
  int Port() const;
  // The web side's TCP port; 0 when it is off or its port could not be had.
  int WebPort() const;
  // The listening socket, for a caller that waits for its traffic (-1 before Open).
  int Socket() const;
  // One round: the network's events (waiting at most waitMs for the first), then every table run on.
  void Service(int waitMs);
  // Whether any table can go on at once (the caller then waits for nothing).
  bool Busy() const;
  // How long the next Service may wait for the network: nothing while a table can go on, a part of a frame
  // while a table plays at a player's pace, and longer while every table waits for people.
  int IdleWaitMs() const;
  bool AllFinished() const;
  // Tells everyone at every table that it has ended, and lets the messages go out.
  void Shutdown(EndReason reason, const std::string& why);
  // Seats a newcomer could still take, over every table (what the local network is told).
  int FreeSeats() const;
  Table& TableAt(int i) { return *tables_[i]; }
  int TableCount() const { return static_cast<int>(tables_.size()); }
  const ServeOptions& Options() const { return options_; }

 private:
  // A player's connection, over ENet or WebSocket: the table treats both alike.
  struct PeerInfo {
    _ENetPeer* Peer = nullptr;  // an ENet peer, or
    std::uint64_t Web = 0;      // a WebSocket peer's number (0: none)
    std::string Address;        // the numeric address it comes from, for the limits per address
    int TableIndex = -1;  // -1: no HELLO yet
    int Seat = -1;
    std::uint64_t ConnectedAt = 0;
    bool Closing = false;
  };
  std::uint64_t Now() const;
  PeerInfo* Find(_ENetPeer* peer);
  PeerInfo* FindWeb(std::uint64_t peer);
  void Send(PeerInfo& p, const Message& m);
  // Closes a connection after what is queued for it has gone.
  void Disconnect(PeerInfo& p);
  void WebEvents();
  void WebOpened(const WebEvent& ev);
  // How long the peer has said nothing at all.
  std::uint64_t SilentMs(const PeerInfo& p) const;
  void Refuse(PeerInfo& p, const Refused& why);
  void Received(PeerInfo& p, const std::uint8_t* data, std::size_t size);
  void Deliver(int tableIndex);
  void Forget(_ENetPeer* peer);
  void NoteSilentSeats();
  void DropSilentPeers();
  // Limits on strangers, checked when a connection is made: why it is refused, if it is.
  std::optional<Refused> DoorRefusal(const std::string& address) const;
  // Peers the gate saw announce a message longer than the protocol's: turned away, their seats to the computer.
  void TurnAwayOversized();
  // Gives every closing connection a short time-out (ServerLimits::HandshakeMs).
  void HurryClosing();
  int Unseated() const;

  ServeOptions options_;
  std::ostream& err_;
  _ENetHost* host_ = nullptr;
  std::unique_ptr<ConnectionGate> gate_;
  std::unique_ptr<WebSide> web_;
  std::vector<std::unique_ptr<Table>> tables_;
  std::vector<PeerInfo> peers_;
  std::uint64_t started_;
  std::uint64_t lastSilenceCheck_ = 0;
};

// A client's connection to a table's server.
class ClientLink {
 public:
  ClientLink();
  ~ClientLink();
  ClientLink(const ClientLink&) = delete;
  ClientLink& operator=(const ClientLink&) = delete;

  // How long the table may stay silent before the connection counts as lost (WELCOME says the table's).
  void SetSilence(std::uint64_t ms);
  // Connects within timeoutMs; false with the reason otherwise.
  bool Connect(const std::string& host, int port, std::uint64_t timeoutMs, std::string& error);
  // Starts to connect without waiting: Poll tells when the connection stands (Opened) or failed (Closed).
  bool StartConnect(const std::string& host, int port, std::string& error);
  bool Connected() const { return connected_; }
  // How long the table has said nothing at all (not even ENet's keep-alive answers), while connected.
  std::uint64_t SilentMs() const;
  // The connection's socket, for a caller that waits for its traffic (-1 before a connection is started).
  int Socket() const;
  void Send(const Message& m);
  // Raw bytes as one packet (tests of hostile peers).
  void SendBytes(const std::vector<std::uint8_t>& bytes);
  // The local address to send from, before the first connection (tests of several loopback addresses);
  // empty: the system's choice.
  void SetLocalAddress(std::string address) { local_ = std::move(address); }
  struct Event {
    enum Kind { None, Opened, Packet, Closed } What = None;
    std::vector<std::uint8_t> Bytes;
  };
  // The next event, waiting at most waitMs for it.
  Event Poll(int waitMs);
  // Closes gracefully, waiting at most waitMs for the server to hear it (0: sends the goodbye and returns).
  void Close(int waitMs);

 private:
  _ENetHost* host_ = nullptr;
  _ENetPeer* peer_ = nullptr;
  bool connected_ = false;
  std::uint64_t silenceMs_ = 15000;
  std::string local_;
};

}  // namespace quindora::net
