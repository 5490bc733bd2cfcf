// A flood against a table server from 127.0.0.1 while an honest player at 127.0.0.2 keeps sitting down
// and leaving: how long the honest player waits for WELCOME, and what became of the flood's connections.
// With --oversize instead: how soon a player at 127.0.0.3 who sends a message far over the limit is
// disconnected and their seat freed, as a second player at 127.0.0.2 sees it. Loopback only; every wait
// is bounded. One JSON line on standard output.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "net/protocol.h"

namespace {

using namespace quindora::net;
using Clock = std::chrono::steady_clock;

double MsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Args {
  int Port = 0;
  std::string Code;
  int Connections = 3000;  // the flood's connections, started evenly over Seconds
  double Seconds = 30;
  int HoldMs = 5000;          // a flood connection is kept (silent) this long, then dropped without a word
  int HalfOpenPerSecond = 0;  // raw connection requests a second that never finish the handshake
  int ProbeEveryMs = 500;
  bool Oversize = false;
  int Rounds = 5;  // --oversize: players who send too much, one after the other
  int RoundLimitMs = 40000;
};

std::optional<Args> Parse(int argc, char** argv) {
  Args a;
  for (int i = 1; i < argc; ++i) {
    const std::string k = argv[i];
    const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
    if (k == "--port")
      a.Port = std::atoi(value());
    else if (k == "--code")
      a.Code = value();
    else if (k == "--connections")
      a.Connections = std::atoi(value());
    else if (k == "--seconds")
      a.Seconds = std::atof(value());
    else if (k == "--hold-ms")
      a.HoldMs = std::atoi(value());
    else if (k == "--half-open-per-s")
      a.HalfOpenPerSecond = std::atoi(value());
    else if (k == "--probe-every-ms")
      a.ProbeEveryMs = std::atoi(value());
    else if (k == "--oversize")
      a.Oversize = true;
    else if (k == "--rounds")
      a.Rounds = std::atoi(value());
    else if (k == "--round-limit-ms")
      a.RoundLimitMs = std::atoi(value());
    else
      return std::nullopt;
  }
  if (a.Port <= 0 || a.Code.empty()) return std::nullopt;
  return a;
}

ENetHost* HostAt(const char* ip, std::size_t peers) {
  ENetAddress a;
  enet_address_set_host_ip(&a, ip);
  a.port = ENET_PORT_ANY;
  return enet_host_create(&a, peers, 1, 0, 0);
}

ENetAddress Server(int port) {
  ENetAddress a;
  enet_address_set_host_ip(&a, "127.0.0.1");
  a.port = static_cast<enet_uint16>(port);
  return a;
}

void SendBytes(ENetPeer* p, const std::vector<std::uint8_t>& bytes) {
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  if (enet_peer_send(p, 0, packet) != 0) enet_packet_destroy(packet);
}

std::optional<Message> Read(const ENetPacket* packet) {
  return Decode(std::span<const std::uint8_t>(packet->data, packet->dataLength)).Msg;
}

Hello HelloAs(const Args& a, const char* name) {
  Hello h;
  h.Code = a.Code;
  h.Name = name;
  return h;
}

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

// ---- The flood ----

class ConnectionFlood {
 public:
  ConnectionFlood(const Args& a) : args_(a), host_(HostAt("127.0.0.1", 2048)), slots_(2048) {}
  ~ConnectionFlood() {
    if (host_ != nullptr) enet_host_destroy(host_);
  }
  bool Ok() const { return host_ != nullptr; }

  void Step(Clock::time_point start, Clock::time_point now) {
    const double elapsed = MsBetween(start, now) / 1000;
    const int due =
        std::min(args_.Connections, static_cast<int>(elapsed / args_.Seconds * args_.Connections));
    const ENetAddress server = Server(args_.Port);
    for (; started_ < due; ++started_) {
      ENetPeer* p = enet_host_connect(host_, &server, 1, 0);
      if (p == nullptr) {
        ++noSlot_;
        continue;
      }
      slots_[Index(p)] = Slot{true, false, now};
    }
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      Slot& s = slots_[i];
      if (s.Active && MsBetween(s.Since, now) > args_.HoldMs) {
        if (!s.Opened) ++neverAnswered_;
        Drop(i);
        enet_peer_reset(&host_->peers[i]);
      }
    }
    ENetEvent ev;
    for (int n = 0; n < 10000 && enet_host_service(host_, &ev, 0) > 0; ++n) {
      Slot& s = slots_[Index(ev.peer)];
      if (ev.type == ENET_EVENT_TYPE_CONNECT) {
        s.Opened = true;
        ++opened_;
        openNow_ = OpenNow();
        mostOpen_ = std::max(mostOpen_, openNow_);
      } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        if (const auto m = Read(ev.packet)) {
          if (const auto* r = std::get_if<Refused>(&*m))
            (r->Reason == RefuseReason::TooMany ? toldTooMany_ : toldOther_)++;
        }
        enet_packet_destroy(ev.packet);
      } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
        if (s.Active && !s.Opened) ++neverAnswered_;
        if (s.Active && s.Opened) ++closedByServer_;
        Drop(Index(ev.peer));
      }
    }
  }

  void Report(std::string& out) const {
    char line[512];
    std::snprintf(
        line, sizeof line,
        "\"flood_started\": %d, \"flood_no_slot\": %d, \"flood_opened\": %d, \"flood_most_open\": %d, "
        "\"flood_told_too_many\": %d, \"flood_told_other\": %d, \"flood_closed_by_server\": %d, "
        "\"flood_never_answered\": %d",
        started_, noSlot_, opened_, mostOpen_, toldTooMany_, toldOther_, closedByServer_, neverAnswered_);
    out += line;
  }

 private:
  struct Slot {
    bool Active = false;
    bool Opened = false;
    Clock::time_point Since;
  };
  std::size_t Index(const ENetPeer* p) const { return static_cast<std::size_t>(p - host_->peers); }
  void Drop(std::size_t i) {
    slots_[i] = Slot{};
    openNow_ = OpenNow();
  }
  int OpenNow() const {
    return static_cast<int>(
        std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.Active && s.Opened; }));
  }

  Args args_;
  ENetHost* host_;
  std::vector<Slot> slots_;
  int started_ = 0, noSlot_ = 0, opened_ = 0, openNow_ = 0, mostOpen_ = 0, toldTooMany_ = 0, toldOther_ = 0,
      closedByServer_ = 0, neverAnswered_ = 0;
};

// Connection requests from 127.0.0.1 that never finish the handshake, each with a number of its own.
class HalfOpenFlood {
 public:
  explicit HalfOpenFlood(const Args& a) : args_(a) {
    socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    ::fcntl(socket_, F_SETFL, O_NONBLOCK);
    server_.sin_family = AF_INET;
    server_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server_.sin_port = htons(static_cast<std::uint16_t>(a.Port));
  }
  ~HalfOpenFlood() { ::close(socket_); }

  void Step(Clock::time_point start, Clock::time_point now) {
    const double elapsed = std::min(MsBetween(start, now) / 1000, args_.Seconds);
    const int due = static_cast<int>(elapsed * args_.HalfOpenPerSecond);
    for (; sent_ < due; ++sent_) {
      struct {
        ENetProtocolHeader h;
        ENetProtocolConnect c;
      } __attribute__((packed)) d{};
      d.h.peerID = htons(+ENET_PROTOCOL_MAXIMUM_PEER_ID | ENET_PROTOCOL_HEADER_FLAG_SENT_TIME);
      d.c.header.command = +ENET_PROTOCOL_COMMAND_CONNECT | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
      d.c.header.channelID = 0xFF;
      d.c.header.reliableSequenceNumber = htons(1);
      d.c.incomingSessionID = d.c.outgoingSessionID = 0xFF;
      d.c.mtu = htonl(1400);
      d.c.windowSize = htonl(ENET_PROTOCOL_MAXIMUM_WINDOW_SIZE);
      d.c.channelCount = htonl(1);
      d.c.packetThrottleInterval = htonl(ENET_PEER_PACKET_THROTTLE_INTERVAL);
      d.c.packetThrottleAcceleration = htonl(ENET_PEER_PACKET_THROTTLE_ACCELERATION);
      d.c.packetThrottleDeceleration = htonl(ENET_PEER_PACKET_THROTTLE_DECELERATION);
      d.c.connectID = 0xF100D000u + static_cast<std::uint32_t>(sent_);
      ::sendto(socket_, &d, sizeof d, 0, reinterpret_cast<const sockaddr*>(&server_), sizeof server_);
    }
    std::uint8_t buffer[ENET_PROTOCOL_MAXIMUM_MTU];
    for (int n = 0; n < 10000; ++n) {
      const ssize_t got = ::recv(socket_, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      const std::size_t at = (buffer[0] & 0x80) != 0 ? sizeof(ENetProtocolHeader) : 2;
      if (static_cast<std::size_t>(got) < at + sizeof(ENetProtocolVerifyConnect) ||
          (buffer[at] & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_VERIFY_CONNECT) {
        continue;
      }
      std::uint32_t id = 0;
      std::memcpy(&id, buffer + at + offsetof(ENetProtocolVerifyConnect, connectID), sizeof id);
      answered_.insert(id);
    }
  }

  void Report(std::string& out) const {
    out += ", \"half_open_sent\": " + std::to_string(sent_) +
           ", \"half_open_answered\": " + std::to_string(answered_.size());
  }

 private:
  Args args_;
  int socket_ = -1;
  sockaddr_in server_{};
  int sent_ = 0;
  std::set<std::uint32_t> answered_;
};

// ---- The honest player ----

// Sits down, and as soon as it is welcomed goes again; then, after a pause, once more. Each sitting
// comes from a new port, as from a new process: a host that connects again at once could take the
// server's goodbye to its last connection for an answer to the new one.
class Prober {
 public:
  explicit Prober(const Args& a) : args_(a) {}
  ~Prober() { Close(); }
  bool Ok() const {
    ENetHost* h = HostAt("127.0.0.2", 1);
    if (h != nullptr) enet_host_destroy(h);
    return h != nullptr;
  }

  void Step(Clock::time_point now) {
    if (host_ == nullptr && now >= next_) {
      host_ = HostAt("127.0.0.2", 1);
      const ENetAddress server = Server(args_.Port);
      peer_ = host_ != nullptr ? enet_host_connect(host_, &server, 1, 0) : nullptr;
      since_ = now;
      welcomed_ = false;
      if (peer_ == nullptr) {
        ++failed_;
        Finish(now);
        return;
      }
    }
    if (host_ == nullptr) return;
    ENetEvent ev;
    for (int n = 0; n < 1000 && enet_host_service(host_, &ev, 0) > 0; ++n) {
      if (ev.type == ENET_EVENT_TYPE_CONNECT) {
        SendBytes(ev.peer, Encode(HelloAs(args_, "honest")));
      } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        const auto m = Read(ev.packet);
        enet_packet_destroy(ev.packet);
        if (m && std::holds_alternative<Welcome>(*m) && !welcomed_) {
          welcomed_ = true;
          waits_.push_back(MsBetween(since_, now));
          // Gone at once, without a LEAVE: a LEAVE crossing the server's goodbye would keep the connection
          // counted against the address for a few seconds more.
          enet_peer_disconnect(ev.peer, 0);
        } else if (m && std::holds_alternative<Refused>(*m) && !welcomed_) {
          ++refused_;
          std::fprintf(stderr, "net_flood: the honest player was refused: %s\n",
                       std::get<Refused>(*m).Text.c_str());
          Finish(now);
          return;
        }
      } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
        if (!welcomed_) ++failed_;
        peer_ = nullptr;
        Finish(now);
        return;
      }
    }
    // Not welcomed within 5 s counts as a failure; a goodbye not heard within 2 s is not waited for.
    if (MsBetween(since_, now) > (welcomed_ ? 2000 : 5000)) {
      if (!welcomed_) ++failed_;
      Finish(now);
    }
  }

  void Report(std::string& out) const {
    char line[256];
    std::snprintf(line, sizeof line,
                  ", \"probes\": %zu, \"probe_failed\": %d, \"probe_refused\": %d, \"welcome_p50_ms\": %.2f, "
                  "\"welcome_p90_ms\": %.2f, \"welcome_max_ms\": %.2f",
                  waits_.size(), failed_, refused_, Quantile(waits_, 0.5), Quantile(waits_, 0.9),
                  Quantile(waits_, 1.0));
    out += line;
  }

 private:
  void Close() {
    if (peer_ != nullptr) enet_peer_reset(peer_);
    if (host_ != nullptr) enet_host_destroy(host_);
    peer_ = nullptr;
    host_ = nullptr;
  }
  void Finish(Clock::time_point now) {
    Close();
    next_ = now + std::chrono::milliseconds(args_.ProbeEveryMs);
  }

  Args args_;
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
  Clock::time_point since_, next_;
  bool welcomed_ = false;
  std::vector<double> waits_;
  int failed_ = 0, refused_ = 0;
};

int RunFlood(const Args& a) {
  ConnectionFlood flood(a);
  HalfOpenFlood halfOpen(a);
  Prober prober(a);
  if (!flood.Ok() || !prober.Ok()) {
    std::fprintf(stderr, "net_flood: cannot open ENet hosts at 127.0.0.1 and 127.0.0.2\n");
    return 1;
  }
  const auto start = Clock::now();
  const auto end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(a.Seconds));
  for (auto now = start; now < end; now = Clock::now()) {
    flood.Step(start, now);
    if (a.HalfOpenPerSecond > 0) halfOpen.Step(start, now);
    prober.Step(now);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::string out = "{\"mode\": \"flood\", \"seconds\": " + std::to_string(a.Seconds) + ", ";
  flood.Report(out);
  if (a.HalfOpenPerSecond > 0) halfOpen.Report(out);
  prober.Report(out);
  std::printf("%s}\n", out.c_str());
  return 0;
}

// ---- A message too long ----

// One player connected and seated, from its own loopback address.
struct Player {
  ENetHost* Host = nullptr;
  ENetPeer* Peer = nullptr;
  int Seat = -1;
  bool Closed = false;
  std::optional<RefuseReason> Told;
  std::optional<Seats> LastSeats;
  ~Player() {
    if (Host != nullptr) enet_host_destroy(Host);
  }
  void Service() {
    ENetEvent ev;
    for (int n = 0; n < 1000 && enet_host_service(Host, &ev, 0) > 0; ++n) {
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        const auto m = Read(ev.packet);
        enet_packet_destroy(ev.packet);
        if (!m) continue;
        if (const auto* w = std::get_if<Welcome>(&*m)) Seat = w->Seat;
        if (const auto* r = std::get_if<Refused>(&*m)) Told = r->Reason;
        if (const auto* s = std::get_if<Seats>(&*m)) LastSeats = *s;
      } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
        Closed = true;
        Peer = nullptr;
      }
    }
  }
};

bool Sit(Player& p, const Args& a, const char* ip, const char* name, Clock::time_point until) {
  p.Host = HostAt(ip, 1);
  if (p.Host == nullptr) return false;
  const ENetAddress server = Server(a.Port);
  p.Peer = enet_host_connect(p.Host, &server, 1, 0);
  ENetEvent ev;
  while (Clock::now() < until) {
    if (enet_host_service(p.Host, &ev, 5) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT) {
      SendBytes(p.Peer, Encode(HelloAs(a, name)));
      break;
    }
  }
  while (Clock::now() < until && p.Seat < 0 && !p.Told) {
    p.Service();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return p.Seat >= 0;
}

int RunOversize(const Args& a) {
  std::vector<double> closed, freed;
  int refused = 0, lost = 0;
  for (int round = 0; round < a.Rounds; ++round) {
    const auto limit = Clock::now() + std::chrono::milliseconds(a.RoundLimitMs);
    Player watcher, sender;
    if (!Sit(watcher, a, "127.0.0.2", "watcher", limit) || !Sit(sender, a, "127.0.0.3", "sender", limit)) {
      std::fprintf(stderr, "net_flood: the players of round %d were not seated\n", round + 1);
      return 1;
    }
    const int seat = sender.Seat;
    SendBytes(sender.Peer, std::vector<std::uint8_t>(std::size_t{1} << 20, 0x02));
    enet_host_flush(sender.Host);
    const auto t0 = Clock::now();
    std::optional<double> closedAt, freedAt;
    while (Clock::now() < limit && (!closedAt || !freedAt)) {
      sender.Service();
      watcher.Service();
      const auto now = Clock::now();
      if (!closedAt && sender.Closed) closedAt = MsBetween(t0, now);
      if (!freedAt && watcher.LastSeats && watcher.LastSeats->Seat[seat].Who != Holder::Person) {
        freedAt = MsBetween(t0, now);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (sender.Told == RefuseReason::BadMessage) ++refused;
    if (!closedAt || !freedAt) ++lost;
    if (closedAt) closed.push_back(*closedAt);
    if (freedAt) freed.push_back(*freedAt);
    // The watcher goes too, so that the next round finds the table as this one did.
    if (watcher.Peer != nullptr) {
      enet_peer_disconnect(watcher.Peer, 0);
      for (int n = 0; n < 200 && !watcher.Closed; ++n) {
        watcher.Service();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    if (sender.Peer != nullptr) enet_peer_reset(sender.Peer);
  }
  std::printf(
      "{\"mode\": \"oversize\", \"rounds\": %d, \"refused\": %d, \"not_within_limit\": %d, "
      "\"closed_p50_ms\": %.1f, "
      "\"closed_max_ms\": %.1f, \"seat_freed_p50_ms\": %.1f, \"seat_freed_max_ms\": %.1f}\n",
      a.Rounds, refused, lost, Quantile(closed, 0.5), Quantile(closed, 1.0), Quantile(freed, 0.5),
      Quantile(freed, 1.0));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = Parse(argc, argv);
  if (!args) {
    std::fprintf(
        stderr,
        "usage: quindora_net_flood --port N --code CODE [--connections 3000] [--seconds 30] [--hold-ms "
        "5000]\n"
        "                          [--half-open-per-s 0] [--probe-every-ms 500]\n"
        "       quindora_net_flood --port N --code CODE --oversize [--rounds 5] [--round-limit-ms 40000]\n");
    return 2;
  }
  if (enet_initialize() != 0) return 1;
  const int status = args->Oversize ? RunOversize(*args) : RunFlood(*args);
  enet_deinitialize();
  return status;
}
