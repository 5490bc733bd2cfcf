// Limits that hold before the server does any work for a stranger: a flood of connections or half-open
// handshakes from one address leaves room for everyone else, every connection past a limit is dropped or
// told why, and a message longer than the protocol's costs its sender the seat at once. All on loopback.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>

#include "net/enet_datagram.h"
#include "net_harness.h"

namespace quindora::net::testing {
namespace {

// ---- The raw datagram reader --------------------------------------------------------------------------

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, static_cast<std::uint16_t>(v >> 16));
  Put16(b, static_cast<std::uint16_t>(v));
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

constexpr std::uint16_t kSentTime = ENET_PROTOCOL_HEADER_FLAG_SENT_TIME;

// A datagram's header: the peer number with its flags and session, and the sent time when flagged.
Bytes Head(std::uint16_t peer, std::uint16_t flags = kSentTime, std::uint8_t session = 0) {
  Bytes b;
  Put16(b, static_cast<std::uint16_t>(peer | flags | session << ENET_PROTOCOL_HEADER_SESSION_SHIFT));
  if ((flags & kSentTime) != 0) Put16(b, 0x1234);
  return b;
}

Bytes Reliable(std::uint16_t length) {
  Bytes b = {static_cast<std::uint8_t>(+ENET_PROTOCOL_COMMAND_SEND_RELIABLE |
                                       ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE),
             0};
  Put16(b, 1);
  Put16(b, length);
  b.resize(b.size() + length, 0x20);
  return b;
}

Bytes Fragment(std::uint8_t command, std::uint16_t length, std::uint32_t total) {
  Bytes b = {command, 0};
  Put16(b, 1);       // reliable sequence number
  Put16(b, 1);       // start sequence number
  Put16(b, length);  // this fragment's data
  Put32(b, total / length + 1);
  Put32(b, 0);
  Put32(b, total);
  Put32(b, 0);
  b.resize(b.size() + length, 0x20);
  return b;
}

// A connection request as an ENet client sends it.
Bytes ConnectCommand(std::uint32_t connectId) {
  ENetProtocolConnect c{};
  c.header.command = +ENET_PROTOCOL_COMMAND_CONNECT | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
  c.header.channelID = 0xFF;
  c.header.reliableSequenceNumber = htons(1);
  c.incomingSessionID = 0xFF;
  c.outgoingSessionID = 0xFF;
  c.mtu = htonl(1400);
  c.windowSize = htonl(ENET_PROTOCOL_MAXIMUM_WINDOW_SIZE);
  c.channelCount = htonl(1);
  c.packetThrottleInterval = htonl(ENET_PEER_PACKET_THROTTLE_INTERVAL);
  c.packetThrottleAcceleration = htonl(ENET_PEER_PACKET_THROTTLE_ACCELERATION);
  c.packetThrottleDeceleration = htonl(ENET_PEER_PACKET_THROTTLE_DECELERATION);
  c.connectID = connectId;
  Bytes b(sizeof c);
  std::memcpy(b.data(), &c, sizeof c);
  return b;
}

TEST(EnetDatagram, ReadsWhatEnetWouldActOnAndNothingPastTheEnd) {
  const Bytes cutFragment = [] {
    Bytes f = Fragment(ENET_PROTOCOL_COMMAND_SEND_FRAGMENT, 100, 1 << 20);
    f.resize(10);
    return f;
  }();
  const Bytes cutData = [] {
    Bytes r = Reliable(600);
    r.resize(r.size() - 300);
    return r;
  }();
  struct Case {
    const char* name;
    Bytes bytes;
    bool readable;
    std::uint16_t peer;
    std::uint8_t session;
    bool connect;
    std::uint32_t longest;
  };
  const std::vector<Case> cases = {
      {"a message of a peer", Cat({Head(3, kSentTime, 2), Reliable(600)}), true, 3, 2, false, 600},
      {"a header without the sent time", Cat({Head(3, 0), Reliable(600)}), true, 3, 0, false, 600},
      {"a fragment announces its whole message",
       Cat({Head(3), Fragment(ENET_PROTOCOL_COMMAND_SEND_FRAGMENT, 100, 1 << 20)}), true, 3, 0, false,
       1u << 20},
      {"an unreliable fragment too",
       Cat({Head(3), Fragment(ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT, 100, 5000)}), true, 3, 0, false,
       5000},
      {"commands after a short message are read",
       Cat({Head(3), Reliable(10), Fragment(ENET_PROTOCOL_COMMAND_SEND_FRAGMENT, 100, 5000)}), true, 3, 0,
       false, 5000},
      {"a compressed datagram is left to ENet, which drops it",
       Cat({Head(3, ENET_PROTOCOL_HEADER_FLAG_COMPRESSED | kSentTime), Reliable(600)}), false, 0, 0, false,
       0},
      {"a connection request", Cat({Head(kNoPeerId), ConnectCommand(7)}), true, kNoPeerId, 0, true, 0},
      {"a request from a peer is none", Cat({Head(3), ConnectCommand(7)}), true, 3, 0, false, 0},
      {"from no peer only a request is read", Cat({Head(kNoPeerId), Reliable(600)}), true, kNoPeerId, 0,
       false, 0},
      {"data running past the end", Cat({Head(3), cutData}), true, 3, 0, false, 0},
      {"a command cut off", Cat({Head(3), cutFragment}), true, 3, 0, false, 0},
      {"an unknown command ends the reading", Cat({Head(3), Bytes{0x0D, 0, 0, 1}, Reliable(600)}), true, 3, 0,
       false, 0},
      {"too short for a header", Bytes{0x01}, false, 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy of exactly the datagram's length, so that a read past it is the sanitizer's to see.
    const auto copy = std::make_unique<std::uint8_t[]>(c.bytes.size());
    std::copy(c.bytes.begin(), c.bytes.end(), copy.get());
    const DatagramLook look = ReadDatagram(std::span<const std::uint8_t>(copy.get(), c.bytes.size()));
    EXPECT_EQ(look.Readable, c.readable);
    if (!c.readable) continue;
    EXPECT_EQ(look.PeerId, c.peer);
    EXPECT_EQ(look.Session, c.session);
    EXPECT_EQ(look.Connect, c.connect);
    EXPECT_EQ(look.LongestMessage, c.longest);
  }
}

// ---- Floods from one address ---------------------------------------------------------------------------

// Connections from 127.0.0.1 that someone opens and keeps, or tries to.
class Flood {
 public:
  virtual ~Flood() = default;
  // Sends what is due and takes every answer that has come.
  virtual void Step() = 0;
  // Connections the server holds for the flood without having told it why not.
  virtual int Held() const = 0;
  virtual int ToldTooMany() const { return 0; }
  // Refusals for any other reason.
  virtual int ToldOther() const { return 0; }
};

// ENet clients that connect and say nothing.
class LinkFlood : public Flood {
 public:
  LinkFlood(int port, int count) : state_(count) {
    for (int i = 0; i < count; ++i) {
      links_.push_back(std::make_unique<ClientLink>());
      links_.back()->SetLocalAddress("127.0.0.1");
      std::string error;
      EXPECT_TRUE(links_.back()->StartConnect("127.0.0.1", port, error)) << error;
    }
  }
  void Step() override {
    for (std::size_t i = 0; i < links_.size(); ++i) {
      for (int n = 0; n < 100; ++n) {
        const ClientLink::Event ev = links_[i]->Poll(0);
        if (ev.What == ClientLink::Event::None || ev.What == ClientLink::Event::Closed) break;
        if (ev.What == ClientLink::Event::Opened) state_[i].Opened = true;
        if (ev.What != ClientLink::Event::Packet) continue;
        const Decoded d = Decode(ev.Bytes);
        if (const auto* r = d.Msg ? std::get_if<Refused>(&*d.Msg) : nullptr) state_[i].Told = r->Reason;
      }
    }
  }
  int Held() const override {
    return static_cast<int>(
        std::count_if(state_.begin(), state_.end(), [](const State& s) { return s.Opened && !s.Told; }));
  }
  int ToldTooMany() const override {
    return Told([](RefuseReason r) { return r == RefuseReason::TooMany; });
  }
  int ToldOther() const override {
    return Told([](RefuseReason r) { return r != RefuseReason::TooMany; });
  }

 private:
  struct State {
    bool Opened = false;
    std::optional<RefuseReason> Told;
  };
  int Told(const std::function<bool(RefuseReason)>& which) const {
    return static_cast<int>(std::count_if(state_.begin(), state_.end(),
                                          [&](const State& s) { return s.Told && which(*s.Told); }));
  }
  std::vector<std::unique_ptr<ClientLink>> links_;
  std::vector<State> state_;
};

// ENet connection requests that never finish the handshake, each with a connection number of its own, a
// burst at every step: Held counts the requests the server answered.
class HalfOpenFlood : public Flood {
 public:
  HalfOpenFlood(int port, int count) : left_(count) {
    socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ::fcntl(socket_, F_SETFL, O_NONBLOCK);
    server_.sin_family = AF_INET;
    server_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server_.sin_port = htons(static_cast<std::uint16_t>(port));
  }
  ~HalfOpenFlood() override { ::close(socket_); }
  void Step() override {
    for (int i = 0; i < 25 && left_ > 0; ++i, --left_) {
      const Bytes d = Cat({Head(kNoPeerId), ConnectCommand(0x5EED0000u + static_cast<std::uint32_t>(left_))});
      ::sendto(socket_, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&server_), sizeof server_);
    }
    std::uint8_t buffer[ENET_PROTOCOL_MAXIMUM_MTU];
    for (int n = 0; n < 1000; ++n) {
      const ssize_t got = ::recv(socket_, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      // The server's half of the handshake: a VERIFY_CONNECT naming the request's connection number.
      const std::size_t at = (buffer[0] << 8 & kSentTime) != 0 ? sizeof(ENetProtocolHeader) : 2;
      if (static_cast<std::size_t>(got) < at + sizeof(ENetProtocolVerifyConnect)) continue;
      if ((buffer[at] & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_VERIFY_CONNECT) continue;
      std::uint32_t id = 0;
      std::memcpy(&id, buffer + at + offsetof(ENetProtocolVerifyConnect, connectID), sizeof id);
      answered_.insert(id);
    }
  }
  int Held() const override { return static_cast<int>(answered_.size()); }

 private:
  int socket_ = -1;
  int left_;
  sockaddr_in server_{};
  std::set<std::uint32_t> answered_;
};

ServeOptions FloodOptions() {
  ServeOptions o = FastTable();
  o.Limits.HelloTimeoutMs = 60000;  // the flood's silent connections stay for the whole test
  return o;
}

// Steps the server, the flood and the honest client in turn until `done` or `limitMs`.
bool Serve(TableHost& host, Flood& flood, std::vector<BotClient*> bots, const std::function<bool()>& done,
           int limitMs) {
  return RunUntil(
      host, std::move(bots),
      [&] {
        flood.Step();
        return done();
      },
      limitMs);
}

bool Seated(BotClient& b) { return b.Mirror().Seat() >= 0; }

TEST(NetLimits, AFloodFromOneAddressLeavesRoomForEveryoneElse) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<Flood>(int port)> start;
    bool toldWhy;  // some are refused with a reason rather than dropped
  };
  const std::vector<Case> cases = {
      {"connections that say nothing", [](int port) { return std::make_unique<LinkFlood>(port, 40); }, true},
      {"handshakes never finished", [](int port) { return std::make_unique<HalfOpenFlood>(port, 200); },
       false},
  };
  // ENet lets one past the limit in, to be refused with a reason once its handshake is done.
  const int mostHeld = FloodOptions().Limits.PerAddress + 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream log, err;
    TableHost host(FloodOptions(), log, err);
    std::string error;
    ASSERT_TRUE(host.Open(error)) << error;
    const auto flood = c.start(host.Port());
    Serve(
        host, *flood, {}, [] { return false; }, 1500);

    BotClient honest;
    honest.SendFrom("127.0.0.2");
    ASSERT_TRUE(honest.Join(host.Port(), "TEST42", "honest"));
    // Well before any of the flood's connections could time out.
    EXPECT_TRUE(Serve(
        host, *flood, {&honest}, [&] { return Seated(honest); }, 3000))
        << honest.Refusal;
    EXPECT_LE(flood->Held(), mostHeld);
    EXPECT_EQ(flood->ToldOther(), 0);
    if (c.toldWhy) {
      EXPECT_GT(flood->ToldTooMany(), 0);
    }
  }
}

TEST(NetLimits, ConnectionsPastThePendingLimitAreToldWhy) {
  std::ostringstream log, err;
  ServeOptions o = FloodOptions();
  o.Limits.Pending = 3;
  TableHost host(o, log, err);
  std::string error;
  ASSERT_TRUE(host.Open(error)) << error;
  LinkFlood flood(host.Port(), 6);
  Serve(
      host, flood, {}, [&] { return flood.ToldTooMany() > 0 && flood.Held() == 3; }, 3000);
  EXPECT_EQ(flood.Held(), 3);
  EXPECT_GT(flood.ToldTooMany(), 0);
  EXPECT_EQ(flood.ToldOther(), 0);
}

// A LEAVE crosses the server's goodbye on the way: ENet's side of the connection then waits for an answer
// that never comes, and the connection, closing, counts against its address until it times out.
TEST(NetLimits, APlayerWhoLeftSitsAgainFromTheSameAddressSoon) {
  std::ostringstream log, err;
  ServeOptions o = FloodOptions();
  o.Limits.PerAddress = 1;
  o.Limits.SilenceMs = 60000;  // far longer than the bound below: a closing connection must go sooner
  o.Limits.HandshakeMs = 1000;
  TableHost host(o, log, err);
  std::string error;
  ASSERT_TRUE(host.Open(error)) << error;
  BotClient first;
  first.SendFrom("127.0.0.3");
  ASSERT_TRUE(first.Join(host.Port(), "TEST42", "ann"));
  ASSERT_TRUE(RunUntil(
      host, {&first}, [&] { return Seated(first); }, 3000));
  first.Leave();
  // A new process each time, as a person starting the game again would be.
  std::vector<std::unique_ptr<BotClient>> tries;
  const auto start = std::chrono::steady_clock::now();
  bool seated = false;
  for (int n = 0; n < 40 && !seated && std::chrono::steady_clock::now() - start < std::chrono::seconds(8);
       ++n) {
    tries.push_back(std::make_unique<BotClient>());
    BotClient& again = *tries.back();
    again.SendFrom("127.0.0.3");
    ASSERT_TRUE(again.Join(host.Port(), "TEST42", "ann"));
    RunUntil(
        host, {&first, &again}, [&] { return Seated(again); }, 250);
    seated = Seated(again);
  }
  EXPECT_TRUE(seated);
}

// ---- Messages longer than the protocol's ---------------------------------------------------------------

bool GotRefusal(const BotClient& b, RefuseReason reason) {
  return std::any_of(b.Received.begin(), b.Received.end(), [&](const Message& m) {
    const auto* r = std::get_if<Refused>(&m);
    return r != nullptr && r->Reason == reason;
  });
}

bool SeatAway(const BotClient& b, int seat) {
  for (auto it = b.Received.rbegin(); it != b.Received.rend(); ++it) {
    if (const auto* s = std::get_if<Seats>(&*it)) return s->Seat[seat].Who == Holder::Away;
  }
  return false;
}

TEST(NetLimits, AMessageTooLongCostsItsSenderTheSeatAtOnce) {
  for (const std::size_t size : {kMaxMessageSize + 88, std::size_t{1} << 20}) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    std::ostringstream log, err;
    ServeOptions o = FastTable(3);
    // Far longer than the bound below: only the size check can free the seat in time.
    o.Limits.SilenceMs = 60000;
    TableHost host(o, log, err);
    std::string error;
    ASSERT_TRUE(host.Open(error)) << error;
    std::vector<std::unique_ptr<BotClient>> bots;
    std::vector<BotClient*> all;
    for (int seat = 0; seat < 4; ++seat) {
      bots.push_back(std::make_unique<BotClient>());
      all.push_back(bots.back().get());
      ASSERT_TRUE(bots.back()->Join(host.Port(), "TEST42", "p" + std::to_string(seat), seat));
    }
    const auto plays = [&] { return host.TableAt(0).TrueGame().PlayedCount; };
    ASSERT_TRUE(RunUntil(
        host, all, [&] { return plays() >= 5; }, 20000))
        << err.str();

    BotClient& sender = *bots[3];
    std::vector<std::uint8_t> big(size, 0x20);
    big[0] = 0x02;  // PLAY's type, whatever follows
    sender.Link().SendBytes(big);
    const int before = plays();
    EXPECT_TRUE(RunUntil(
        host, all, [&] { return sender.Closed && SeatAway(*bots[0], 3); }, 3000))
        << "closed: " << sender.Closed;
    EXPECT_TRUE(GotRefusal(sender, RefuseReason::BadMessage));
    // The computer plays the seat: the hand goes on past its turn.
    EXPECT_TRUE(RunUntil(
        host, all, [&] { return plays() >= before + 8; }, 20000));
  }
}

}  // namespace
}  // namespace quindora::net::testing
