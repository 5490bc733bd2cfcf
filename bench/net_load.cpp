// A load generator for a table server: many seats from one process, each playing its cards over the
// table protocol (its own encoder and decoder of the few messages it needs), at a player's pace or as fast
// as the tables allow, measuring the time from a PLAY to the last of its table's four seats receiving the
// PLAYED, and checking every PLAYED's view digest against the picture each seat builds for itself. With
// --web-port, half of the seats (1 and 3 of each table) sit over WebSocket instead, as browsers do, on
// Boost.Beast's client side.
#include <enet/enet.h>
#include <poll.h>
#include <sys/resource.h>

// Boost 1.74's Asio uses std::exchange without including its header.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <memory>
#include <optional>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t MicrosNow() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Message types, as the table numbers them.
enum : std::uint8_t {
  kHello = 0x01,
  kPlay = 0x02,
  kNext = 0x04,
  kLeave = 0x07,
  kWelcome = 0x81,
  kRefused = 0x82,
  kSeats = 0x83,
  kDeal = 0x84,
  kTurn = 0x85,
  kPlayed = 0x86,
  kHandEnd = 0x87,
  kMatchEnd = 0x88,
  kPaused = 0x89,
  kResumed = 0x8A,
  kNotice = 0x8B,
  kTableEnded = 0x8C,
};
constexpr std::uint16_t kVersion = 2;
constexpr int kHandPlays = 36;

// A card's capture value: ace to seven their rank, jack 8, queen 9, king 10.
int ValueOf(int code) {
  const int rank = code / 4 + 1;
  return rank <= 7 ? rank : rank - 3;
}

bool InPack(int code) { return (code >= 0 && code <= 27) || (code >= 40 && code <= 51); }

// Reads a message field by field; any read past the end, or a value out of range, marks it bad.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
  std::uint8_t U8() {
    if (p_ >= end_) {
      bad_ = true;
      return 0;
    }
    return *p_++;
  }
  std::uint16_t U16() {
    const std::uint16_t hi = U8();
    return static_cast<std::uint16_t>(hi << 8 | U8());
  }
  std::uint32_t U32() {
    const std::uint32_t hi = U16();
    return hi << 16 | U16();
  }
  std::string Str() {
    const std::size_t n = U8();
    if (static_cast<std::size_t>(end_ - p_) < n) {
      bad_ = true;
      return {};
    }
    std::string s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return s;
  }
  int Card() {
    const int c = U8();
    if (!InPack(c)) bad_ = true;
    return c;
  }
  std::vector<int> Cards() {
    const int n = U8();
    std::vector<int> out;
    for (int i = 0; i < n && !bad_; ++i) {
      const int c = Card();
      if (std::find(out.begin(), out.end(), c) != out.end()) bad_ = true;
      out.push_back(c);
    }
    return out;
  }
  void Skip(std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n) bad_ = true;
    p_ = std::min(p_ + n, end_);
  }
  // Whole and nothing after it.
  bool Good() const { return !bad_ && p_ == end_; }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
  bool bad_ = false;
};

struct Options {
  std::string Host = "127.0.0.1";
  int Port = 47078;
  std::string Code = "B";  // the tables are CODE1..CODEn, as `--serve --code CODE --tables N` names them
  int Tables = 1;
  bool Fast = false;          // no pacing: every seat plays as soon as its turn comes
  int PaceMs = 2000;          // one play this often at each table
  double WarmupS = 15;
  double DurationS = 60;      // the measured window after the warm-up
  double ConnectLimitS = 120; // every seat must be seated within this long
  int ConnectBurst = 32;      // connections open at once that have not been welcomed yet
  int SocketBuffer = 4 << 20;
  int WebPort = 0;            // above 0: seats 1 and 3 of each table connect over WebSocket to this port
  int WebBurst = 8;           // WebSocket handshakes at once (the server bounds them per address)
};

struct Seat;
struct WsConn;

struct TableState {
  int Index = 0;
  std::array<Seat*, 4> Seats{};
  // The play this table waits to see settle: when it was sent, and how many seats have its PLAYED.
  int PendingNo = 0;
  std::int64_t SentAt = 0;
  int Received = 0;
  bool Measured = false;
  // Pacing: the seat whose play is due, and when.
  int DueSeat = -1;
  std::int64_t DueAt = 0;
  std::int64_t LastPlayAt = 0;
  int Matches = 0;
};

// One seat's own picture of the table, built only from what it receives.
struct Seat {
  TableState* Table = nullptr;
  int Want = 0;  // the seat asked for
  ENetPeer* Peer = nullptr;
  std::shared_ptr<WsConn> Ws;  // a WebSocket seat's connection instead
  enum State { Idle, Connecting, Waiting, Seated, Gone } St = Idle;
  int Me = -1;
  bool Aces = true;
  std::vector<int> Hand;
  std::vector<int> OnTable;
  std::array<int, 4> HandCount{};
  int Stock = 0;
  std::array<std::vector<int>, 2> Taken;  // by seats 0 and 2, by seats 1 and 3
  std::array<int, 2> Sweeps{};
  int First = 0;
  int PlaysSeen = 0;
  bool TurnMine = false;
  bool PlaySent = false;
};

struct Totals {
  std::vector<double> LatencyMs;
  long Plays = 0;        // every PLAY sent
  long Checked = 0;      // digests compared
  long Desyncs = 0;      // digests that differed
  long Malformed = 0;
  long Refusals = 0;
  long Drops = 0;        // connections lost after seating
  long Matches = 0;      // matches ended within the window
  long MatchesAll = 0;
  std::string FirstRefusal;
};

namespace asio = boost::asio;
namespace beast = boost::beast;

// A WebSocket seat's connection: reads message after message, writes its queue one frame at a time.
struct WsConn : std::enable_shared_from_this<WsConn> {
  explicit WsConn(asio::io_context& io) : Ws(io) {}
  beast::websocket::stream<beast::tcp_stream> Ws;
  beast::flat_buffer Buffer;
  std::deque<std::vector<std::uint8_t>> Queue;
  bool Writing = false;
  bool Open = false;

  void Write(std::vector<std::uint8_t> bytes) {
    if (!Open) return;
    Queue.push_back(std::move(bytes));
    if (!Writing) WriteNext();
  }
  void WriteNext() {
    if (Queue.empty()) {
      Writing = false;
      return;
    }
    Writing = true;
    Ws.async_write(asio::buffer(Queue.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return;
      self->Queue.pop_front();
      self->WriteNext();
    });
  }
};

void Send(Seat& seat, const std::vector<std::uint8_t>& bytes) {
  if (seat.Ws) {
    seat.Ws->Write(bytes);
    return;
  }
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  if (enet_peer_send(seat.Peer, 0, packet) != 0) enet_packet_destroy(packet);
}

void PutStr(std::vector<std::uint8_t>& b, std::string_view s) {
  b.push_back(static_cast<std::uint8_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}

std::vector<std::uint8_t> HelloBytes(const std::string& code, int seat) {
  std::vector<std::uint8_t> b{kHello, kVersion >> 8, kVersion & 0xFF};
  PutStr(b, code);
  // Names are UTF-8: half the seats go by a Greek one, so the server's cleaning of them is under load too.
  PutStr(b, (seat % 2 == 0 ? "Load " : "\u03A6\u03CC\u03C1\u03C4\u03BF\u03C2 ") + std::to_string(seat));
  b.push_back(static_cast<std::uint8_t>(seat));
  b.insert(b.end(), 16, 0);
  return b;
}

// FNV-1a over the seat's view once a play has settled, as the server computes it.
std::uint32_t Digest(const Seat& s, int playNo) {
  std::uint32_t h = 2166136261u;
  const auto put = [&](int v) {
    h ^= static_cast<std::uint8_t>(v);
    h *= 16777619u;
  };
  const auto sorted = [&](std::vector<int> cards) {
    std::sort(cards.begin(), cards.end());
    for (int c : cards) put(c);
    put(0xFF);
  };
  sorted(s.Hand);
  for (int i = 0; i < 4; ++i) put(s.HandCount[(s.Me + i) % 4]);
  put(s.Stock);
  sorted(s.OnTable);
  const int mine = s.Me % 2;
  sorted(s.Taken[mine]);
  sorted(s.Taken[1 - mine]);
  put(s.Sweeps[mine]);
  put(s.Sweeps[1 - mine]);
  put(playNo);
  return h;
}

// A legal play from the seat's hand: the aces mode's ace takes the whole table; a card of the same value
// is taken alone; else some cards adding up to the card's value; else the card is laid down. Any card of
// the hand will do: the generator plays the first one.
std::vector<std::uint8_t> ChoosePlay(const Seat& s) {
  const int card = s.Hand.front();
  const int v = ValueOf(card);
  std::vector<int> take;
  const auto& t = s.OnTable;
  const int n = static_cast<int>(t.size());
  if (s.Aces && v == 1 && n > 0) {
    take = t;
  } else {
    for (int a = 0; a < n && take.empty(); ++a) {
      if (ValueOf(t[a]) == v) take = {t[a]};
    }
    // Sums of two, three and four cards; a card that can take must take.
    for (int a = 0; a < n && take.empty(); ++a) {
      for (int b = a + 1; b < n && take.empty(); ++b) {
        if (ValueOf(t[a]) + ValueOf(t[b]) == v) take = {t[a], t[b]};
        for (int c = b + 1; c < n && take.empty(); ++c) {
          if (ValueOf(t[a]) + ValueOf(t[b]) + ValueOf(t[c]) == v) take = {t[a], t[b], t[c]};
          for (int d = c + 1; d < n && take.empty(); ++d) {
            if (ValueOf(t[a]) + ValueOf(t[b]) + ValueOf(t[c]) + ValueOf(t[d]) == v) take = {t[a], t[b], t[c], t[d]};
          }
        }
      }
    }
  }
  std::vector<std::uint8_t> b{kPlay, static_cast<std::uint8_t>(card), static_cast<std::uint8_t>(take.size())};
  for (int c : take) b.push_back(static_cast<std::uint8_t>(c));
  return b;
}

class Generator {
 public:
  explicit Generator(const Options& o) : o_(o), tables_(o.Tables), seats_(o.Tables * 4), rng_(12345) {
    for (int t = 0; t < o.Tables; ++t) {
      tables_[t].Index = t;
      for (int s = 0; s < 4; ++s) {
        Seat& seat = seats_[t * 4 + s];
        seat.Table = &tables_[t];
        seat.Want = s;
        tables_[t].Seats[s] = &seat;
      }
    }
  }

  int Run() {
    if (enet_initialize() != 0) {
      std::fprintf(stderr, "net_load: the network library could not start\n");
      return 1;
    }
    host_ = enet_host_create(nullptr, seats_.size(), 1, 0, 0);
    if (host_ == nullptr) {
      std::fprintf(stderr, "net_load: cannot open a client host for %zu seats\n", seats_.size());
      return 1;
    }
    // Thousands of peers pinged twice a second fill ENet's 256 KiB socket buffers whenever the process
    // waits for its core; the kernel's ceiling (net.core.rmem_max) caps what is granted.
    enet_socket_set_option(host_->socket, ENET_SOCKOPT_RCVBUF, o_.SocketBuffer);
    enet_socket_set_option(host_->socket, ENET_SOCKOPT_SNDBUF, o_.SocketBuffer);
    // A load generator is a flood to anyone else's server: it speaks to this machine only.
    if (enet_address_set_host_ip(&address_, o_.Host.c_str()) != 0 || (ENET_NET_TO_HOST_32(address_.host) >> 24) != 127) {
      std::fprintf(stderr, "net_load: \"%s\" is not a loopback address (127.x.x.x)\n", o_.Host.c_str());
      return 2;
    }
    address_.port = static_cast<enet_uint16>(o_.Port);

    const std::int64_t start = MicrosNow();
    const std::int64_t connectDeadline = start + static_cast<std::int64_t>(o_.ConnectLimitS * 1e6);
    std::int64_t seatedAt = 0;
    std::size_t next = 0;
    double cpuAtWindow = 0;
    bool ok = true;
    for (;;) {
      const std::int64_t now = MicrosNow();
      // Seats are opened a few at a time, as the server bounds connections that have not said HELLO.
      while (next < seats_.size() && connecting_ < o_.ConnectBurst) {
        Seat& s = seats_[next];
        if (o_.WebPort > 0 && s.Want % 2 == 1) {
          if (webConnecting_ >= o_.WebBurst) break;
          ++next;
          ConnectWeb(s);
          continue;
        }
        ++next;
        s.Peer = enet_host_connect(host_, &address_, 1, 0);
        if (s.Peer == nullptr) {
          std::fprintf(stderr, "net_load: no room for seat %zu\n", next - 1);
          return 1;
        }
        s.Peer->data = &s;
        s.St = Seat::Connecting;
        ++connecting_;
      }
      if (seatedAt == 0 && seated_ == static_cast<int>(seats_.size())) {
        seatedAt = now;
        windowStart_ = now + static_cast<std::int64_t>(o_.WarmupS * 1e6);
        windowEnd_ = windowStart_ + static_cast<std::int64_t>(o_.DurationS * 1e6);
        std::fprintf(stderr, "net_load: %d seats seated in %.1f s\n", seated_, (now - start) / 1e6);
      }
      if (seatedAt == 0 && now > connectDeadline) {
        std::fprintf(stderr, "net_load: only %d of %zu seats seated in time\n", seated_, seats_.size());
        ok = false;
        break;
      }
      if (seatedAt != 0 && cpuAtWindow == 0 && now >= windowStart_) cpuAtWindow = CpuSeconds() + 1e-9;
      if (seatedAt != 0 && now >= windowEnd_) break;
      if (seatedAt != 0 && ended_ == static_cast<int>(seats_.size())) break;  // every table has ended
      SendDuePlays(now);
      enet_host_flush(host_);
      ENetEvent ev;
      int got = 0;
      if (o_.WebPort > 0) {
        WaitBoth(1);
        got = enet_host_service(host_, &ev, 0);
      } else {
        got = enet_host_service(host_, &ev, 1);
      }
      for (int n = 0; got > 0 && n < 100000; ++n) {
        Handle(ev);
        got = enet_host_check_events(host_, &ev);
      }
      if (got < 0) {
        std::fprintf(stderr, "net_load: the network failed\n");
        ok = false;
        break;
      }
    }
    const double cpu = cpuAtWindow > 0 ? CpuSeconds() - cpuAtWindow : 0;
    const double window = (std::min(MicrosNow(), windowEnd_) - windowStart_) / 1e6;
    Report(cpu, window, ok);
    for (Seat& s : seats_) {
      if (s.Peer != nullptr && s.St != Seat::Gone) enet_peer_disconnect(s.Peer, 0);
      if (s.Ws) {
        beast::error_code ec;
        beast::get_lowest_layer(s.Ws->Ws).socket().close(ec);
      }
    }
    enet_host_flush(host_);
    enet_host_destroy(host_);
    enet_deinitialize();
    return ok && t_.Malformed == 0 && t_.Desyncs == 0 && t_.Refusals == 0 ? 0 : 1;
  }

 private:
  // Waits at most waitMs for traffic on the ENet socket or any WebSocket seat, running what is ready.
  void WaitBoth(int waitMs) {
    if (!watch_) watch_.emplace(io_, ::dup(host_->socket));
    if (!watching_) {
      watching_ = true;
      watch_->async_wait(asio::posix::descriptor_base::wait_read, [this](beast::error_code) { watching_ = false; });
    }
    pollfd ready{static_cast<int>(host_->socket), POLLIN, 0};
    if (io_.stopped()) io_.restart();
    if (::poll(&ready, 1, 0) == 0) io_.run_one_for(std::chrono::milliseconds(waitMs));
    io_.poll();
  }

  void ConnectWeb(Seat& s) {
    s.Ws = std::make_shared<WsConn>(io_);
    s.St = Seat::Connecting;
    ++connecting_;
    ++webConnecting_;
    auto conn = s.Ws;
    Seat* seat = &s;
    const asio::ip::tcp::endpoint to(asio::ip::make_address(o_.Host), static_cast<unsigned short>(o_.WebPort));
    beast::get_lowest_layer(conn->Ws).async_connect(to, [this, conn, seat, to](beast::error_code ec) {
      if (ec) return WebGone(*seat);
      beast::get_lowest_layer(conn->Ws).socket().set_option(asio::ip::tcp::no_delay(true), ec);
      beast::get_lowest_layer(conn->Ws).expires_never();
      conn->Ws.binary(true);
      conn->Ws.async_handshake(o_.Host + ":" + std::to_string(o_.WebPort), "/table", [this, conn, seat](beast::error_code hec) {
        --webConnecting_;
        if (hec) return WebGone(*seat);
        conn->Open = true;
        seat->St = Seat::Waiting;
        Send(*seat, HelloBytes(o_.Code + std::to_string(seat->Table->Index + 1), seat->Want));
        WebRead(*seat);
      });
    });
  }

  void WebRead(Seat& s) {
    auto conn = s.Ws;
    conn->Ws.async_read(conn->Buffer, [this, conn, seat = &s](beast::error_code ec, std::size_t) {
      if (ec) return WebGone(*seat);
      const auto data = conn->Buffer.cdata();
      Receive(*seat, static_cast<const std::uint8_t*>(data.data()), data.size());
      conn->Buffer.consume(conn->Buffer.size());
      WebRead(*seat);
    });
  }

  void WebGone(Seat& s) {
    if (s.St == Seat::Gone) return;
    if (s.Ws && !s.Ws->Open) --webConnecting_;
    if (s.St == Seat::Connecting || s.St == Seat::Waiting) --connecting_;
    if (s.St == Seat::Seated) ++t_.Drops;
    if (s.St != Seat::Seated) {
      std::fprintf(stderr, "net_load: seat %d of table %d was not let in over WebSocket\n", s.Want, s.Table->Index + 1);
    }
    s.St = Seat::Gone;
    ++ended_;
  }

  void Handle(const ENetEvent& ev) {
    Seat* s = ev.peer != nullptr ? static_cast<Seat*>(ev.peer->data) : nullptr;
    switch (ev.type) {
      case ENET_EVENT_TYPE_CONNECT:
        if (s != nullptr) {
          s->St = Seat::Waiting;
          Send(*s, HelloBytes(o_.Code + std::to_string(s->Table->Index + 1), s->Want));
        }
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        if (s != nullptr) Receive(*s, ev.packet->data, ev.packet->dataLength);
        enet_packet_destroy(ev.packet);
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        if (s != nullptr && s->St != Seat::Gone) {
          if (s->St == Seat::Connecting || s->St == Seat::Waiting) --connecting_;
          if (s->St == Seat::Seated) ++t_.Drops;
          if (s->St != Seat::Seated) std::fprintf(stderr, "net_load: seat %d of table %d was not let in\n",
                                                  s->Want, s->Table->Index + 1);
          s->St = Seat::Gone;
          ++ended_;
        }
        break;
      case ENET_EVENT_TYPE_NONE:
        break;
    }
  }

  void Malformed(Seat& s, const char* what) {
    if (t_.Malformed++ < 5) std::fprintf(stderr, "net_load: a malformed %s at table %d\n", what, s.Table->Index + 1);
  }

  void Receive(Seat& s, const std::uint8_t* data, std::size_t size) {
    if (size == 0) return Malformed(s, "empty message");
    const std::int64_t now = MicrosNow();
    Reader r(data + 1, size - 1);
    switch (data[0]) {
      case kWelcome: {
        s.Me = r.U8();
        r.Skip(16);
        r.Str();
        s.Aces = r.U8() == 1;
        r.U8();
        const bool watching = r.U8() == 1;
        r.Skip(4);  // the server's silence time
        // Every seat sits down before the first deal here: a watcher would be a fault of the load itself.
        if (!r.Good() || s.Me > 3 || watching) return Malformed(s, "WELCOME");
        if (s.St == Seat::Waiting) --connecting_;
        s.St = Seat::Seated;
        ++seated_;
        break;
      }
      case kRefused: {
        const int reason = r.U8();
        const std::string text = r.Str();
        if (t_.Refusals++ == 0) t_.FirstRefusal = std::to_string(reason) + " " + text;
        break;
      }
      case kDeal: {
        r.U16();
        const int first = r.U8();
        const int round = r.U8();
        const std::vector<int> mine = r.Cards();
        const std::vector<int> table = r.Cards();
        const int stock = r.U8();
        r.U16();
        r.U16();
        if (!r.Good() || mine.size() != 3 || round < 1 || round > 3) return Malformed(s, "DEAL");
        if (round == 1) {
          s.First = first;
          s.PlaysSeen = 0;
          s.Hand.clear();
          s.OnTable = table;
          s.HandCount = {};
          s.Taken = {};
          s.Sweeps = {};
          s.PlaySent = false;
        }
        s.Hand.insert(s.Hand.end(), mine.begin(), mine.end());
        for (int& c : s.HandCount) c += 3;
        s.Stock = stock;
        break;
      }
      case kTurn: {
        const int seat = r.U8();
        if (!r.Good() || seat > 3) return Malformed(s, "TURN");
        s.TurnMine = seat == s.Me;
        break;
      }
      case kPlayed: {
        const int seat = r.U8();
        const int card = r.Card();
        const std::vector<int> taken = r.Cards();
        const int sweep = r.U8();
        const int no = r.U8();
        const std::uint32_t digest = r.U32();
        if (!r.Good() || seat > 3) return Malformed(s, "PLAYED");
        if (seat == s.Me) {
          std::erase(s.Hand, card);
          s.PlaySent = false;
          s.TurnMine = false;
        }
        --s.HandCount[seat];
        if (taken.empty()) {
          s.OnTable.push_back(card);
        } else {
          for (int c : taken) std::erase(s.OnTable, c);
          auto& pile = s.Taken[seat % 2];
          pile.push_back(card);
          pile.insert(pile.end(), taken.begin(), taken.end());
          if (sweep) ++s.Sweeps[seat % 2];
        }
        s.PlaysSeen = no;
        ++t_.Checked;
        if (Digest(s, no) != digest && t_.Desyncs++ < 5) {
          std::fprintf(stderr, "net_load: seat %d of table %d sees another table after play %d\n", s.Me,
                       s.Table->Index + 1, no);
        }
        TableState& t = *s.Table;
        if (no == t.PendingNo && ++t.Received == 4) {
          if (t.Measured) t_.LatencyMs.push_back((now - t.SentAt) / 1000.0);
          t.PendingNo = 0;
        }
        break;
      }
      case kHandEnd:
        // Ready for the next hand at once.
        Send(s, {kNext});
        s.Hand.clear();
        s.TurnMine = false;
        break;
      case kMatchEnd:
        if (s.Me == 0) {
          ++s.Table->Matches;
          ++t_.MatchesAll;
          if (now >= windowStart_ && now < windowEnd_) ++t_.Matches;
        }
        break;
      case kTableEnded:
        if (s.St != Seat::Gone) {
          s.St = Seat::Gone;
          ++ended_;
        }
        break;
      case kSeats:
      case kPaused:
      case kResumed:
      case kNotice:
        break;
      default:
        return Malformed(s, "message of an unknown type");
    }
    MaybeSchedule(s, now);
  }

  // The seat plays once its turn is announced and its picture holds every play before it.
  void MaybeSchedule(Seat& s, std::int64_t now) {
    if (s.St != Seat::Seated || !s.TurnMine || s.PlaySent || s.Hand.empty()) return;
    if ((s.First + s.PlaysSeen) % 4 != s.Me || s.PlaysSeen >= kHandPlays) return;
    TableState& t = *s.Table;
    if (t.DueSeat == s.Me) return;
    t.DueSeat = s.Me;
    if (o_.Fast) {
      t.DueAt = now;
    } else if (t.LastPlayAt == 0) {
      // Tables start spread over one pace so that their plays do not come in step.
      t.DueAt = now + std::uniform_int_distribution<std::int64_t>(0, o_.PaceMs * std::int64_t{1000})(rng_);
    } else {
      t.DueAt = std::max(now, t.LastPlayAt + o_.PaceMs * std::int64_t{1000});
    }
  }

  void SendDuePlays(std::int64_t now) {
    for (TableState& t : tables_) {
      if (t.DueSeat < 0 || t.DueAt > now) continue;
      Seat* s = nullptr;
      for (Seat* c : t.Seats) {
        if (c->Me == t.DueSeat) s = c;
      }
      t.DueSeat = -1;
      if (s == nullptr || s->St != Seat::Seated || s->PlaySent || !s->TurnMine) continue;
      Send(*s, ChoosePlay(*s));
      s->PlaySent = true;
      ++t_.Plays;
      t.LastPlayAt = now;
      t.PendingNo = s->PlaysSeen + 1;
      t.Received = 0;
      t.SentAt = MicrosNow();
      t.Measured = t.SentAt >= windowStart_ && t.SentAt < windowEnd_ && windowStart_ > 0;
    }
  }

  static double Percentile(std::vector<double>& v, double q) {
    if (v.empty()) return 0;
    const std::size_t k = std::min(v.size() - 1, static_cast<std::size_t>(q * (v.size() - 1) + 0.5));
    std::nth_element(v.begin(), v.begin() + k, v.end());
    return v[k];
  }

  void Report(double cpu, double window, bool ok) {
    std::vector<double>& l = t_.LatencyMs;
    const double p50 = Percentile(l, 0.50);
    const double p99 = Percentile(l, 0.99);
    const double max = l.empty() ? 0 : *std::max_element(l.begin(), l.end());
    std::printf(
        "{\"type\":\"net_load\",\"ok\":%s,\"tables\":%d,\"seated\":%d,\"fast\":%s,\"window_s\":%.2f,"
        "\"measured_plays\":%zu,\"plays_sent\":%ld,\"p50_ms\":%.3f,\"p99_ms\":%.3f,\"max_ms\":%.3f,"
        "\"digests_checked\":%ld,\"desyncs\":%ld,\"malformed\":%ld,\"refusals\":%ld,\"drops\":%ld,"
        "\"matches_in_window\":%ld,\"matches_all\":%ld,\"cpu_s\":%.3f,\"first_refusal\":\"%s\"}\n",
        ok ? "true" : "false", o_.Tables, seated_, o_.Fast ? "true" : "false", window, l.size(), t_.Plays, p50,
        p99, max, t_.Checked, t_.Desyncs, t_.Malformed, t_.Refusals, t_.Drops, t_.Matches, t_.MatchesAll, cpu,
        t_.FirstRefusal.c_str());
    std::fflush(stdout);
  }

  Options o_;
  // Before the seats: their WebSocket streams belong to it and must go first (members go in reverse order).
  asio::io_context io_{1};
  std::vector<TableState> tables_;
  std::vector<Seat> seats_;
  std::mt19937_64 rng_;
  ENetHost* host_ = nullptr;
  ENetAddress address_{};
  std::optional<asio::posix::stream_descriptor> watch_;
  bool watching_ = false;
  int webConnecting_ = 0;
  int connecting_ = 0;
  int seated_ = 0;
  int ended_ = 0;
  std::int64_t windowStart_ = 0;
  std::int64_t windowEnd_ = 0;
  Totals t_;
};

int Usage() {
  std::fprintf(stderr,
               "usage: quindora_net_load [--host 127.x.x.x] [--port N] [--code CODE] [--tables N] [--fast]\n"
               "                         [--pace-ms MS] [--warmup S] [--duration S] [--connect-limit S]\n"
               "                         [--socket-buffer BYTES] [--web-port N]\n"
               "Seats four players at each of the tables CODE1..CODEn and plays; one JSON line at the end.\n"
               "With --web-port, seats 1 and 3 of every table sit over WebSocket at that TCP port.\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // A thousand tables' WebSocket seats need more descriptors than a shell's usual soft limit.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    const bool hasValue = i + 1 < argc;
    const auto number = [&](double lo, double hi, double& out) {
      if (!hasValue) return false;
      char* end = nullptr;
      out = std::strtod(argv[++i], &end);
      return end != argv[i] && *end == '\0' && out >= lo && out <= hi;
    };
    double v = 0;
    if (a == "--fast") {
      o.Fast = true;
    } else if (a == "--host" && hasValue) {
      o.Host = argv[++i];
    } else if (a == "--code" && hasValue) {
      o.Code = argv[++i];
    } else if (a == "--port" && number(1, 65535, v)) {
      o.Port = static_cast<int>(v);
    } else if (a == "--tables" && number(1, 1023, v)) {  // an ENet host holds at most 4,095 peers
      o.Tables = static_cast<int>(v);
    } else if (a == "--pace-ms" && number(0, 600000, v)) {
      o.PaceMs = static_cast<int>(v);
    } else if (a == "--warmup" && number(0, 3600, v)) {
      o.WarmupS = v;
    } else if (a == "--duration" && number(0.1, 36000, v)) {
      o.DurationS = v;
    } else if (a == "--socket-buffer" && number(65536, 1 << 30, v)) {
      o.SocketBuffer = static_cast<int>(v);
    } else if (a == "--web-port" && number(1, 65535, v)) {
      o.WebPort = static_cast<int>(v);
    } else if (a == "--connect-limit" && number(1, 3600, v)) {
      o.ConnectLimitS = v;
    } else {
      std::fprintf(stderr, "net_load: cannot read \"%s\" (or its value)\n", a.data());
      return Usage();
    }
  }
  return Generator(o).Run();
}
