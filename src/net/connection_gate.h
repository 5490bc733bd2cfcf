// The table server's first look at every datagram, before ENet does any work for it. ENet answers a
// connection request with a peer slot and resent handshakes for as long as its time-out, and it drops a
// message longer than its packet limit without a word, leaving the sender at the table until a time-out:
// so requests past the limit on strangers are dropped unread, half-finished handshakes are given a short
// time-out, and a peer announcing a message longer than the protocol allows is noted to be turned away.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;

namespace quindora::net {

class ConnectionGate {
 public:
  struct Limits {
    int Strangers = 65;  // connections at once of nobody seated: half-open, without HELLO, or closing
    std::uint32_t HandshakeMs = 3000;  // a handshake not finished this long after it began is dropped
    std::size_t LongestMessage = 0;    // a peer announcing a longer message is noted
  };
  // `unseated` counts the connections the server holds that are at no seat (before HELLO, or closing); the
  // gate adds those whose handshake ENet has not finished. Installs itself as the host's intercept.
  ConnectionGate(_ENetHost* host, Limits limits, std::function<int()> unseated);
  ~ConnectionGate();
  ConnectionGate(const ConnectionGate&) = delete;
  ConnectionGate& operator=(const ConnectionGate&) = delete;

  // One enet_host_service call with the gate watching the datagrams it reads.
  int Service(_ENetEvent* event, std::uint32_t waitMs);
  // Peers that announced too long a message since the last call, each once; those since gone are left out.
  std::vector<_ENetPeer*> TakeOversized();
  // Connection requests dropped unread so far.
  std::uint64_t Dropped() const { return dropped_; }

 private:
  static int Intercept(_ENetHost* host, _ENetEvent* event);
  int Look();
  bool Admit();
  void Note(_ENetPeer* peer);
  void ShortenHandshakes();

  struct Noted {
    _ENetPeer* Peer;
    std::uint32_t ConnectId;  // told apart from a later connection in the same slot
  };
  _ENetHost* host_;
  Limits limits_;
  std::function<int()> unseated_;
  std::optional<int> strangers_;  // counted at the first request of a service call
  int admitted_ = 0;              // requests let through since
  std::vector<Noted> oversized_;
  std::uint64_t dropped_ = 0;
};

}  // namespace quindora::net
