// The table server's intercept of raw datagrams: connection requests counted against the strangers'
// limit before ENet makes a peer of them, and too-long messages noticed before ENet drops them unseen.
#include "net/connection_gate.h"

#include <enet/enet.h>

#include <algorithm>
#include <utility>

#include "net/enet_datagram.h"

namespace quindora::net {
namespace {

// ENet hands its intercept no pointer of ours: the gate it consults is the one whose service call is
// running on this thread (none outside one, and the datagram is then left to ENet alone).
thread_local ConnectionGate* servicing = nullptr;

bool MidHandshake(const ENetPeer& p) {
  return p.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || p.state == ENET_PEER_STATE_CONNECTION_PENDING ||
         p.state == ENET_PEER_STATE_CONNECTION_SUCCEEDED;
}

}  // namespace

ConnectionGate::ConnectionGate(ENetHost* host, Limits limits, std::function<int()> unseated)
    : host_(host), limits_(limits), unseated_(std::move(unseated)) {
  host_->intercept = &ConnectionGate::Intercept;
}

// The intercept stays with the host: outside a gate's service call it lets every datagram through.
ConnectionGate::~ConnectionGate() = default;

int ConnectionGate::Service(ENetEvent* event, std::uint32_t waitMs) {
  strangers_.reset();
  admitted_ = 0;
  ConnectionGate* const outer = std::exchange(servicing, this);
  const int got = enet_host_service(host_, event, waitMs);
  servicing = outer;
  if (admitted_ > 0) ShortenHandshakes();
  return got;
}

int ConnectionGate::Intercept(ENetHost* host, ENetEvent*) {
  ConnectionGate* const gate = servicing;
  if (gate == nullptr || gate->host_ != host) return 0;
  return gate->Look();
}

// 1: the datagram is dropped unread; 0: ENet reads it as usual.
int ConnectionGate::Look() {
  const DatagramLook look =
      ReadDatagram(std::span<const std::uint8_t>(host_->receivedData, host_->receivedDataLength));
  if (!look.Readable) return 0;  // nothing in it that ENet acts on
  if (look.Connect) return Admit() ? 0 : 1;
  if (look.LongestMessage > limits_.LongestMessage && look.PeerId < host_->peerCount) {
    ENetPeer* const peer = &host_->peers[look.PeerId];
    // Only a datagram ENet itself would take as the peer's: from its address and of its session.
    const bool sender =
        peer->address.host == host_->receivedAddress.host &&
        peer->address.port == host_->receivedAddress.port &&
        (peer->outgoingPeerID >= ENET_PROTOCOL_MAXIMUM_PEER_ID || look.Session == peer->incomingSessionID);
    if (sender &&
        (peer->state == ENET_PEER_STATE_CONNECTED || peer->state == ENET_PEER_STATE_DISCONNECT_LATER)) {
      Note(peer);
    }
  }
  // The datagram goes on to ENet, which drops the long message: its other commands (acknowledgements of
  // what the server sent) still count, so that the peer can be told why it is turned away.
  return 0;
}

// Counted once a service call, at its first request: a flood of requests costs a walk over the peer slots
// per call, then nothing per request beyond reading its header.
bool ConnectionGate::Admit() {
  if (!strangers_) {
    strangers_ =
        unseated_() + static_cast<int>(std::count_if(host_->peers, host_->peers + host_->peerCount,
                                                     [](const ENetPeer& p) { return MidHandshake(p); }));
  }
  if (*strangers_ + admitted_ >= limits_.Strangers) {
    ++dropped_;
    return false;
  }
  ++admitted_;
  return true;
}

void ConnectionGate::Note(ENetPeer* peer) {
  const bool known = std::any_of(oversized_.begin(), oversized_.end(), [&](const Noted& n) {
    return n.Peer == peer && n.ConnectId == peer->connectID;
  });
  if (!known) oversized_.push_back(Noted{peer, peer->connectID});
}

std::vector<ENetPeer*> ConnectionGate::TakeOversized() {
  std::vector<ENetPeer*> out;
  for (const Noted& n : oversized_) {
    if (n.Peer->state != ENET_PEER_STATE_DISCONNECTED && n.Peer->connectID == n.ConnectId)
      out.push_back(n.Peer);
  }
  oversized_.clear();
  return out;
}

// ENet resends its half of a handshake for up to half a minute; a stranger that never finishes it gives
// the slot back after the gate's shorter time instead.
void ConnectionGate::ShortenHandshakes() {
  for (ENetPeer* p = host_->peers; p < host_->peers + host_->peerCount; ++p) {
    if (p->state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT && p->timeoutMaximum != limits_.HandshakeMs) {
      enet_peer_timeout(p, 0, limits_.HandshakeMs, limits_.HandshakeMs);
    }
  }
}

}  // namespace quindora::net
