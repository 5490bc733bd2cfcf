// The table server's and a client's network ends, on ENet: reliable ordered packets over UDP, with ENet's
// own keep-alive pings and per-peer time-outs.
#include "net/net_host.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "i18n/i18n.h"
#include "net/connection_gate.h"
#include "net/web_side.h"

namespace quindora::net {
namespace {

constexpr int kChannels = 1;
// ENet numbers a host's peers with 12 bits.
constexpr std::size_t kMaxPeers = 4095;
constexpr std::size_t kLongestReadPacket = 4096;
// How often the server looks for silent peers.
constexpr std::uint64_t kSilenceCheckMs = 100;
// A person whose connection has said nothing for this long on their turn is named to the others.
constexpr enet_uint32 kSilentNoticeMs = 5000;
// A peer's incoming data ENet holds before the server takes it (out-of-order pieces too): a few dozen
// messages, instead of ENet's 32 MiB a peer.
constexpr std::size_t kLongestWaitingData = 64 * 1024;

// ENet keeps one global state: started by the first user, ended by the last.
class EnetLibrary {
 public:
  EnetLibrary() { ok_ = enet_initialize() == 0; }
  ~EnetLibrary() {
    if (ok_) enet_deinitialize();
  }
  bool Ok() const { return ok_; }

 private:
  bool ok_ = false;
};

bool EnetReady() {
  static EnetLibrary library;
  return library.Ok();
}

// Milliseconds from `then` to `now` on ENet's clock; nothing when `then` is later (ENet's own rule).
enet_uint32 Since(enet_uint32 now, enet_uint32 then) { return now - then >= 86400000 ? 0 : now - then; }

std::string HostText(const ENetAddress& a) {
  char host[64] = "?";
  enet_address_get_host_ip(&a, host, sizeof host);
  return host;
}

std::string AddressText(const ENetAddress& a) { return HostText(a) + ":" + std::to_string(a.port); }

}  // namespace

std::string RandomCode() {
  static constexpr std::string_view kLetters = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::random_device device;
  std::string code;
  for (int i = 0; i < 6; ++i) code += kLetters[device() % kLetters.size()];
  return code;
}

TableHost::TableHost(ServeOptions options, std::ostream& log, std::ostream& err)
    : options_(std::move(options)), err_(err), started_(0) {
  started_ = Now();
  options_.Table.SilenceMs = options_.Limits.SilenceMs;
  const bool several = options_.Codes.size() > 1;
  for (std::size_t i = 0; i < options_.Codes.size(); ++i) {
    const std::uint64_t seed =
        options_.Seed ? *options_.Seed + i : (static_cast<std::uint64_t>(std::random_device{}()) << 32 | std::random_device{}());
    tables_.push_back(std::make_unique<Table>(static_cast<int>(i + 1), options_.Codes[i], options_.Table, seed, log,
                                              err, several));
  }
}

TableHost::~TableHost() {
  if (host_ != nullptr) enet_host_destroy(host_);
}

std::uint64_t TableHost::Now() const {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count()) -
         started_;
}

bool TableHost::Open(std::string& error) {
  if (!EnetReady()) {
    error = "the network library could not start";
    return false;
  }
  ENetAddress address;
  address.host = ENET_HOST_ANY;
  if (!options_.Bind.empty() && enet_address_set_host_ip(&address, options_.Bind.c_str()) != 0) {
    error = "\"" + options_.Bind + "\" is not an address of this machine";
    return false;
  }
  address.port = static_cast<enet_uint16>(options_.Port);
  const std::size_t peers =
      std::min(kMaxPeers, tables_.size() * 4 + static_cast<std::size_t>(std::max(options_.Limits.Pending, 1)) + 8);
  host_ = enet_host_create(&address, peers, kChannels, 0, 0);
  if (host_ == nullptr) {
    error = "cannot listen on port " + std::to_string(options_.Port) + " (is another server there?)";
    return false;
  }
  // A peer announcing a message longer than the protocol's is turned away by the gate, whatever its length;
  // ENet still drops anything over this limit unread (which also bounds what the server sends).
  host_->maximumPacketSize = kLongestReadPacket;
  host_->maximumWaitingData = kLongestWaitingData;
  // ENet counts every connection from an address, half-open and closing ones too, and ignores a request
  // past its limit. One more than ours is let in, to be told why (REFUSED 6) and closed.
  host_->duplicatePeers = static_cast<std::size_t>(std::max(options_.Limits.PerAddress, 0)) + 1;
  ConnectionGate::Limits gate;
  gate.Strangers = std::max(options_.Limits.Pending, 0) + 1;
  gate.HandshakeMs = static_cast<std::uint32_t>(options_.Limits.HandshakeMs);
  gate.LongestMessage = kMaxMessageSize;
  gate_ = std::make_unique<ConnectionGate>(host_, gate, [this] { return Unseated(); });
  if (options_.Web) {
    WebSideOptions web;
    web.Bind = options_.Bind;
    web.Port = options_.Web->Port.value_or(Port());
    web.PageFolder = options_.Web->PageFolder;
    web.TrustedProxy = options_.Web->TrustedProxy;
    web.HandshakeMs = options_.Limits.HandshakeMs;
    std::string why;
    web_ = StartWebSide(web, why, options_.Web->Module);
    // The table goes on without browsers: the game's own seats do not need the web side.
    // TRANSLATORS: %s says why the table's TCP side could not start.
    if (!web_) err_ << "quindora: " << Printf(_("no browser seats at this table: %s"), why.c_str()) << '\n';
  }
  // ENet pings every peer twice a second: with thousands of players its 256 KiB socket buffers overflow
  // whenever the server waits a moment for its core, and every datagram lost there is resent late. The
  // kernel grants at most net.core.rmem_max / wmem_max.
  enet_socket_set_option(host_->socket, ENET_SOCKOPT_RCVBUF, 4 << 20);
  enet_socket_set_option(host_->socket, ENET_SOCKOPT_SNDBUF, 4 << 20);
  return true;
}

int TableHost::Port() const { return host_ != nullptr ? host_->address.port : 0; }

int TableHost::WebPort() const { return web_ ? web_->Port() : 0; }

TableHost::PeerInfo* TableHost::Find(ENetPeer* peer) {
  const auto it = std::find_if(peers_.begin(), peers_.end(), [&](const PeerInfo& p) { return p.Peer == peer; });
  return it == peers_.end() ? nullptr : &*it;
}

TableHost::PeerInfo* TableHost::FindWeb(std::uint64_t peer) {
  const auto it = std::find_if(peers_.begin(), peers_.end(), [&](const PeerInfo& p) { return p.Web == peer; });
  return it == peers_.end() ? nullptr : &*it;
}

void TableHost::Forget(ENetPeer* peer) {
  std::erase_if(peers_, [&](const PeerInfo& p) { return p.Peer == peer; });
}

void TableHost::Send(PeerInfo& p, const Message& m) {
  const std::vector<std::uint8_t> bytes = Encode(m);
  if (p.Web != 0) {
    // A peer whose queue overflows is dropped by the web side; its seat is left when that is told.
    web_->Send(p.Web, bytes.data(), bytes.size());
    return;
  }
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  if (enet_peer_send(p.Peer, 0, packet) != 0) enet_packet_destroy(packet);
}

void TableHost::Disconnect(PeerInfo& p) {
  if (p.Web != 0) {
    web_->Close(p.Web);
  } else {
    enet_peer_disconnect_later(p.Peer, 0);
  }
}

std::uint64_t TableHost::SilentMs(const PeerInfo& p) const {
  if (p.Web != 0) return web_->SilentMs(p.Web);
  return Since(enet_time_get(), p.Peer->lastReceiveTime);
}

void TableHost::Refuse(PeerInfo& p, const Refused& why) {
  Send(p, why);
  Disconnect(p);
  if (p.TableIndex >= 0 && p.Seat >= 0) tables_[p.TableIndex]->Leave(p.Seat, Now());
  p.TableIndex = -1;
  p.Seat = -1;
  p.Closing = true;
}

int TableHost::Unseated() const {
  return static_cast<int>(
      std::count_if(peers_.begin(), peers_.end(), [](const PeerInfo& p) { return p.TableIndex < 0; }));
}

std::optional<Refused> TableHost::DoorRefusal(const std::string& address) const {
  const auto pending =
      std::count_if(peers_.begin(), peers_.end(), [](const PeerInfo& p) { return p.TableIndex < 0 && !p.Closing; });
  if (pending >= options_.Limits.Pending) {
    return Refused{RefuseReason::TooMany, "too many connections waiting to sit down; try again in a moment"};
  }
  // Closing connections count: a flood refused one by one still holds its address's share until it is gone.
  // ENet's and WebSocket's connections count together.
  const auto sameAddress =
      std::count_if(peers_.begin(), peers_.end(), [&](const PeerInfo& p) { return p.Address == address; });
  if (sameAddress >= options_.Limits.PerAddress) {
    return Refused{RefuseReason::TooMany, "too many connections from your address"};
  }
  return std::nullopt;
}

// A closing connection is given the time to hear its last messages and say goodbye, not the silence a
// seated player is allowed: it counts against its address and the strangers until it is gone. When both
// ends say goodbye at once, each takes the other's goodbye for the answer to its own and ENet's side waits
// for an acknowledgement that never comes, so this is how long a LEAVE keeps its connection too.
void TableHost::HurryClosing() {
  const auto grace = static_cast<enet_uint32>(options_.Limits.HandshakeMs);
  for (PeerInfo& p : peers_) {
    // The web side bounds its own closing handshakes.
    if (p.Web == 0 && p.Closing && p.Peer->timeoutMaximum != grace) enet_peer_timeout(p.Peer, 0, grace, grace);
  }
}

void TableHost::TurnAwayOversized() {
  for (ENetPeer* peer : gate_->TakeOversized()) {
    PeerInfo* p = Find(peer);
    if (p == nullptr || p->Closing) continue;
    Refuse(*p, Refused{RefuseReason::BadMessage,
                       "message longer than " + std::to_string(kMaxMessageSize) + " bytes"});
  }
}

void TableHost::Received(PeerInfo& p, const std::uint8_t* data, std::size_t size) {
  if (p.Closing) return;
  const Decoded d = Decode(std::span<const std::uint8_t>(data, size));
  if (!d.Msg) {
    Refuse(p, Refused{RefuseReason::BadMessage, "malformed message: " + d.Error});
    return;
  }
  const Message& m = *d.Msg;
  if (!FromClient(m)) {
    Refuse(p, Refused{RefuseReason::BadMessage, "that message is not a player's"});
    return;
  }
  if (p.TableIndex < 0) {
    if (!std::holds_alternative<Hello>(m)) {
      Refuse(p, Refused{RefuseReason::BadMessage, "say HELLO first"});
      return;
    }
    const Hello& hello = std::get<Hello>(m);
    if (hello.Version != kProtocolVersion) {
      Refuse(p, Refused{RefuseReason::OtherVersion, "this table speaks protocol version " +
                                                        std::to_string(kProtocolVersion) + ", your game version " +
                                                        std::to_string(hello.Version)});
      return;
    }
    int index = -1;
    for (std::size_t i = 0; i < tables_.size(); ++i) {
      std::string a = tables_[i]->Code();
      std::string b = hello.Code;
      std::transform(a.begin(), a.end(), a.begin(), ::toupper);
      std::transform(b.begin(), b.end(), b.begin(), ::toupper);
      if (a == b) index = static_cast<int>(i);
    }
    if (index < 0) {
      Refuse(p, Refused{RefuseReason::WrongCode, "wrong table code"});
      return;
    }
    Table& table = *tables_[index];
    const Table::Seating seating = table.Sit(hello, Now());
    if (seating.Why) {
      Refuse(p, *seating.Why);
      return;
    }
    // A token brings a player back whose old connection the server has not seen drop yet: that one goes.
    for (PeerInfo& other : peers_) {
      if (&other != &p && other.TableIndex == index && other.Seat == seating.Seat) {
        other.TableIndex = -1;
        other.Seat = -1;
        other.Closing = true;
        Disconnect(other);
      }
    }
    p.TableIndex = index;
    p.Seat = seating.Seat;
    Deliver(index);
    return;
  }
  if (std::holds_alternative<Hello>(m)) {
    Refuse(p, Refused{RefuseReason::BadMessage, "HELLO was said already"});
    return;
  }
  Table& table = *tables_[p.TableIndex];
  if (auto why = table.Receive(p.Seat, m, Now())) {
    Refuse(p, *why);
    return;
  }
  if (std::holds_alternative<Leave>(m)) {
    p.TableIndex = -1;
    p.Seat = -1;
    p.Closing = true;
    Disconnect(p);
  }
}

void TableHost::Deliver(int tableIndex) {
  for (Table::Out& o : tables_[tableIndex]->TakeOutbox()) {
    for (PeerInfo& p : peers_) {
      if (p.TableIndex != tableIndex || p.Seat != o.Seat) continue;
      Send(p, o.Msg);
      if (o.MoveTo >= 0) {
        p.Seat = o.MoveTo;  // a watcher seated: its connection now holds the seat
        break;
      }
      if (o.Drop) {
        Disconnect(p);
        p.TableIndex = -1;
        p.Seat = -1;
        p.Closing = true;
      }
    }
  }
}

void TableHost::Service(int waitMs) {
  // With a web side, the wait is for traffic on either transport.
  if (web_) {
    web_->Wait(Socket(), waitMs);
    waitMs = 0;
  }
  ENetEvent ev;
  int got = gate_->Service(&ev, static_cast<enet_uint32>(std::max(waitMs, 0)));
  // Before the events: a seat whose player sent too much goes to the computer before anything else it sent.
  TurnAwayOversized();
  for (int events = 0; got > 0 && events < 10000; ++events) {
    switch (ev.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        const std::string address = HostText(ev.peer->address);
        const std::optional<Refused> why = DoorRefusal(address);
        const auto silence = static_cast<enet_uint32>(options_.Limits.SilenceMs);
        enet_peer_timeout(ev.peer, 0, silence, silence);
        peers_.push_back(PeerInfo{ev.peer, 0, address, -1, -1, Now(), false});
        // Refused, not dropped: it counts against its address and the strangers until it is gone.
        if (why) Refuse(peers_.back(), *why);
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        if (PeerInfo* p = Find(ev.peer); p != nullptr && !p->Closing) {
          if (ev.packet->dataLength > kMaxMessageSize) {
            Refuse(*p, Refused{RefuseReason::BadMessage, "message longer than " + std::to_string(kMaxMessageSize) +
                                                             " bytes"});
          } else {
            Received(*p, ev.packet->data, ev.packet->dataLength);
          }
        }
        enet_packet_destroy(ev.packet);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        if (PeerInfo* p = Find(ev.peer); p != nullptr && p->TableIndex >= 0) {
          tables_[p->TableIndex]->Leave(p->Seat, Now());
        }
        Forget(ev.peer);
        break;
      }
      case ENET_EVENT_TYPE_NONE:
        break;
    }
    got = enet_host_check_events(host_, &ev);
  }
  if (web_) WebEvents();
  const std::uint64_t now = Now();
  for (PeerInfo& p : peers_) {
    if (p.TableIndex < 0 && !p.Closing && now - p.ConnectedAt > options_.Limits.HelloTimeoutMs) {
      Refuse(p, Refused{RefuseReason::TimedOut, "no HELLO in time"});
    }
  }
  // Silence is a matter of seconds: looked at ten times a second, not at every round of a busy server.
  if (now - lastSilenceCheck_ >= kSilenceCheckMs) {
    lastSilenceCheck_ = now;
    DropSilentPeers();
    NoteSilentSeats();
  }
  for (std::size_t i = 0; i < tables_.size(); ++i) {
    tables_[i]->Advance(now);
    Deliver(static_cast<int>(i));
  }
  HurryClosing();
  enet_host_flush(host_);
  if (web_) web_->Flush();
}

// The person whose turn a table waits for, silent for a while: the others are told whom they wait for.
void TableHost::NoteSilentSeats() {
  for (const PeerInfo& p : peers_) {
    if (p.TableIndex < 0 || p.Seat < 0 || p.Seat > 3) continue;
    Table& table = *tables_[p.TableIndex];
    const auto awaited = table.AwaitedSeat();
    const bool silent = awaited == p.Seat && SilentMs(p) >= kSilentNoticeMs;
    table.SeatSilent(p.Seat, silent);
  }
}

// A peer that has said nothing for the silence time is gone, as if it had left. ENet's own time-out counts
// from its oldest unanswered resend and can run seconds late; this holds to the service's rhythm.
void TableHost::DropSilentPeers() {
  std::vector<ENetPeer*> gone;
  std::vector<std::uint64_t> goneWeb;
  for (PeerInfo& p : peers_) {
    // A closing WebSocket peer is bounded by the web side's closing handshake.
    if (p.Web != 0 ? p.Closing : p.Peer->state != ENET_PEER_STATE_CONNECTED) continue;
    if (SilentMs(p) < options_.Limits.SilenceMs) continue;
    if (p.TableIndex >= 0) tables_[p.TableIndex]->Leave(p.Seat, Now());
    if (p.Web != 0) {
      goneWeb.push_back(p.Web);
    } else {
      gone.push_back(p.Peer);
    }
  }
  for (ENetPeer* peer : gone) {
    enet_peer_reset(peer);
    Forget(peer);
  }
  for (std::uint64_t peer : goneWeb) {
    web_->Drop(peer);
    std::erase_if(peers_, [&](const PeerInfo& p) { return p.Web == peer; });
  }
}

void TableHost::WebEvents() {
  for (WebEvent& ev : web_->TakeEvents()) {
    switch (ev.What) {
      case WebEvent::Opened:
        WebOpened(ev);
        break;
      case WebEvent::Message: {
        PeerInfo* p = FindWeb(ev.Peer);
        if (p == nullptr || p->Closing) break;
        if (ev.Text) {
          Refuse(*p, Refused{RefuseReason::BadMessage, "one binary frame a message, not text"});
        } else if (ev.Bytes.size() > kMaxMessageSize) {
          Refuse(*p, Refused{RefuseReason::BadMessage,
                             "message longer than " + std::to_string(kMaxMessageSize) + " bytes"});
        } else {
          Received(*p, ev.Bytes.data(), ev.Bytes.size());
        }
        break;
      }
      case WebEvent::Closed: {
        if (PeerInfo* p = FindWeb(ev.Peer); p != nullptr && p->TableIndex >= 0) {
          tables_[p->TableIndex]->Leave(p->Seat, Now());
        }
        std::erase_if(peers_, [&](const PeerInfo& p) { return p.Web == ev.Peer; });
        break;
      }
    }
  }
}

void TableHost::WebOpened(const WebEvent& ev) {
  // Behind a reverse proxy every browser comes from the proxy: the log says whom it forwarded.
  if (!ev.Via.empty()) err_ << "quindora: a browser at " << ev.Address << " by way of the proxy at " << ev.Via << '\n';
  const std::optional<Refused> why = DoorRefusal(ev.Address);
  peers_.push_back(PeerInfo{nullptr, ev.Peer, ev.Address, -1, -1, Now(), false});
  if (why) Refuse(peers_.back(), *why);
}

int TableHost::FreeSeats() const {
  const std::uint64_t now = Now();
  int n = 0;
  for (const auto& t : tables_) n += t->FreeSeats(now);
  return n;
}

bool TableHost::Busy() const {
  return std::any_of(tables_.begin(), tables_.end(), [](const auto& t) { return t->CanRun(); });
}

int TableHost::IdleWaitMs() const {
  if (Busy()) return 0;
  // A table at a player's pace needs its next frame on time; nothing else is waited for more closely.
  const std::uint64_t now = Now();
  std::uint64_t wait = 50;
  for (const auto& t : tables_) {
    if (t->Ticking()) wait = std::min(wait, t->UntilNextFrame(now));
  }
  return static_cast<int>(wait);
}

bool TableHost::AllFinished() const {
  return std::all_of(tables_.begin(), tables_.end(), [](const auto& t) { return t->Finished(); });
}

void TableHost::Shutdown(EndReason reason, const std::string& why) {
  if (host_ == nullptr) return;
  for (std::size_t i = 0; i < tables_.size(); ++i) {
    tables_[i]->End(reason, why);
    Deliver(static_cast<int>(i));
  }
  enet_host_flush(host_);
  for (PeerInfo& p : peers_) {
    if (p.Web != 0) web_->Close(p.Web);
  }
  // The goodbyes are given time to arrive, a few of ENet's resends over a slow or lossy link; the wait ends
  // as soon as every peer has answered, and a peer that is gone already is not waited for.
  const std::uint64_t until = Now() + 2000;
  ENetEvent ev;
  while (Now() < until && (std::any_of(peers_.begin(), peers_.end(), [](const PeerInfo& p) {
           return p.Web == 0 && p.Peer->state != ENET_PEER_STATE_DISCONNECTED;
         }) || (web_ && web_->Peers() > 0))) {
    if (web_) {
      web_->Wait(Socket(), 0);
      web_->TakeEvents();
    }
    if (enet_host_service(host_, &ev, web_ ? 5 : 20) > 0) {
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
      if (ev.type == ENET_EVENT_TYPE_DISCONNECT) Forget(ev.peer);
    }
  }
}

int TableHost::Socket() const { return host_ != nullptr ? static_cast<int>(host_->socket) : -1; }

int ClientLink::Socket() const { return host_ != nullptr ? static_cast<int>(host_->socket) : -1; }

ClientLink::ClientLink() = default;

ClientLink::~ClientLink() {
  if (peer_ != nullptr) enet_peer_reset(peer_);
  if (host_ != nullptr) enet_host_destroy(host_);
}

bool ClientLink::StartConnect(const std::string& host, int port, std::string& error) {
  if (!EnetReady()) {
    error = "the network library could not start";
    return false;
  }
  if (peer_ != nullptr) enet_peer_reset(peer_);
  peer_ = nullptr;
  connected_ = false;
  // Each attempt from a socket of its own: a late goodbye to the last connection must not pass for an
  // answer to this one.
  if (host_ != nullptr) enet_host_destroy(host_);
  host_ = nullptr;
  {
    ENetAddress local{};
    if (!local_.empty() && enet_address_set_host_ip(&local, local_.c_str()) != 0) {
      error = "\"" + local_ + "\" is not an address of this machine";
      return false;
    }
    local.port = ENET_PORT_ANY;
    host_ = enet_host_create(local_.empty() ? nullptr : &local, 1, kChannels, 0, 0);
  }
  if (host_ == nullptr) {
    error = "cannot open a network connection";
    return false;
  }
  ENetAddress address;
  if (enet_address_set_host(&address, host.c_str()) != 0) {
    error = "cannot find the address of \"" + host + "\"";
    return false;
  }
  address.port = static_cast<enet_uint16>(port);
  peer_ = enet_host_connect(host_, &address, kChannels, 0);
  if (peer_ == nullptr) {
    error = "cannot open a network connection";
    return false;
  }
  // A table that answers nothing for as long as the server waits for a silent player is taken as lost.
  const auto silence = static_cast<enet_uint32>(silenceMs_);
  enet_peer_timeout(peer_, 0, silence, silence);
  return true;
}

std::uint64_t ClientLink::SilentMs() const {
  if (peer_ == nullptr || !connected_) return 0;
  return Since(enet_time_get(), peer_->lastReceiveTime);
}

void ClientLink::SetSilence(std::uint64_t ms) {
  silenceMs_ = std::clamp<std::uint64_t>(ms, 1000, 600000);
  if (peer_ != nullptr) enet_peer_timeout(peer_, 0, static_cast<enet_uint32>(silenceMs_), static_cast<enet_uint32>(silenceMs_));
}

bool ClientLink::Connect(const std::string& host, int port, std::uint64_t timeoutMs, std::string& error) {
  if (!StartConnect(host, port, error)) return false;
  const ENetAddress address = peer_->address;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < until) {
    const Event ev = Poll(50);
    if (ev.What == Event::Opened) return true;
    if (ev.What == Event::Closed) break;
  }
  if (peer_ != nullptr) enet_peer_reset(peer_);
  peer_ = nullptr;
  error = "no answer from " + AddressText(address);
  return false;
}

void ClientLink::Send(const Message& m) { SendBytes(Encode(m)); }

void ClientLink::SendBytes(const std::vector<std::uint8_t>& bytes) {
  if (peer_ == nullptr || !connected_) return;
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  if (enet_peer_send(peer_, 0, packet) != 0) enet_packet_destroy(packet);
  enet_host_flush(host_);
}

ClientLink::Event ClientLink::Poll(int waitMs) {
  Event out;
  if (host_ == nullptr || peer_ == nullptr) {
    out.What = Event::Closed;
    return out;
  }
  ENetEvent ev;
  if (enet_host_service(host_, &ev, static_cast<enet_uint32>(std::max(waitMs, 0))) <= 0) {
    // A table silent for the silence time is lost, to the service's rhythm rather than ENet's resends'.
    if (connected_ && SilentMs() >= silenceMs_) {
      enet_peer_reset(peer_);
      peer_ = nullptr;
      connected_ = false;
      out.What = Event::Closed;
    }
    return out;
  }
  if (ev.type == ENET_EVENT_TYPE_CONNECT) {
    connected_ = true;
    out.What = Event::Opened;
  } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
    out.What = Event::Packet;
    out.Bytes.assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
    enet_packet_destroy(ev.packet);
  } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
    out.What = Event::Closed;
    peer_ = nullptr;
    connected_ = false;
  }
  return out;
}

void ClientLink::Close(int waitMs) {
  if (peer_ == nullptr) return;
  enet_peer_disconnect_later(peer_, 0);
  if (waitMs <= 0) {
    // Said, not waited for: the caller goes on servicing whatever else it runs.
    enet_host_flush(host_);
    return;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  ENetEvent ev;
  while (std::chrono::steady_clock::now() < until) {
    if (enet_host_service(host_, &ev, 20) > 0) {
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
      if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
        peer_ = nullptr;
        connected_ = false;
        return;
      }
    }
  }
  enet_peer_reset(peer_);
  peer_ = nullptr;
  connected_ = false;
}

}  // namespace quindora::net
