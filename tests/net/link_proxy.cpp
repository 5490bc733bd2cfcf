// The link-fault proxy's forwarding loop: one poll over the listening socket and one upstream socket per
// client, and a queue of datagrams ordered by the time each may leave.
#include "link_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <random>

namespace quindora::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kMaxDatagram = 65536;
// A bound on clients, so that a stray flood of sources cannot open sockets without end.
constexpr std::size_t kMaxClients = 4096;
constexpr Millis kLongestPoll{20};
// Datagrams read from one socket before the loop looks at the others and at the clock again.
constexpr int kReadsPerWake = 256;

struct Endpoint {
  sockaddr_storage Address{};
  socklen_t Length = 0;

  bool operator==(const Endpoint& other) const {
    return Length == other.Length && std::memcmp(&Address, &other.Address, Length) == 0;
  }
};

std::optional<Endpoint> LoopbackEndpoint(const std::string& text, std::uint16_t port) {
  Endpoint endpoint;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&endpoint.Address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&endpoint.Address);
  if (inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    endpoint.Length = sizeof(sockaddr_in);
  } else if (inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    endpoint.Length = sizeof(sockaddr_in6);
  } else {
    return std::nullopt;
  }
  if (!IsLoopbackAddress(text)) return std::nullopt;
  return endpoint;
}

std::string EndpointText(const Endpoint& endpoint) {
  char text[INET6_ADDRSTRLEN] = {};
  if (endpoint.Address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&endpoint.Address);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(v4->sin_port));
  }
  const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&endpoint.Address);
  inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
  return "[" + std::string(text) + "]:" + std::to_string(ntohs(v6->sin6_port));
}

struct Client {
  Endpoint From;
  int Upstream = -1;
  LinkClientLog Log;
  // One stream of chances per client and way: the n-th datagram of a client's way meets the same fate
  // for a given seed, however the two ways and the other clients interleave.
  std::mt19937_64 UpChances;
  std::mt19937_64 DownChances;
};

struct Pending {
  std::uint64_t Sequence = 0;
  std::size_t Client = 0;
  bool Up = true;
  std::vector<std::uint8_t> Bytes;
};

std::string CountsText(const LinkCounts& counts) {
  return std::to_string(counts.Received) + " received, " + std::to_string(counts.Forwarded) + " forwarded, " +
         std::to_string(counts.Dropped) + " dropped, " + std::to_string(counts.CutOff) + " cut off, " +
         std::to_string(counts.Reordered) + " reordered";
}

}  // namespace

struct LinkProxy::State {
  LinkProxyOptions Options;
  int Listen = -1;
  Endpoint Server;
  std::multimap<Clock::time_point, Pending> Queue;  // equal times leave in the order queued
  std::uint64_t NextSequence = 0;

  mutable std::mutex Mutex;  // the clients' logs and the cuts, read and set from other threads
  std::vector<Client> Clients;
  Clock::time_point AllCutUntil = Clock::time_point::min();
  std::map<int, Clock::time_point> ClientCutUntil;

  ~State() {
    if (Listen >= 0) close(Listen);
    for (const Client& client : Clients) {
      if (client.Upstream >= 0) close(client.Upstream);
    }
  }

  bool IsCut(std::size_t client, Clock::time_point now) const {
    if (now < AllCutUntil) return true;
    const auto cut = ClientCutUntil.find(static_cast<int>(client));
    return cut != ClientCutUntil.end() && now < cut->second;
  }

  void CutFrom(Clock::time_point now, std::optional<Millis> forHowLong, std::optional<int> client) {
    const Clock::time_point until = forHowLong ? now + *forHowLong : Clock::time_point::max();
    if (client) {
      ClientCutUntil[*client] = std::max(ClientCutUntil[*client], until);
    } else {
      AllCutUntil = std::max(AllCutUntil, until);
    }
  }

  // The client of a source address, made on its first datagram with an upstream socket of its own, so
  // that the server sees one address per client as it would without the proxy.
  std::optional<std::size_t> ClientFor(const Endpoint& from) {
    for (std::size_t i = 0; i < Clients.size(); ++i) {
      if (Clients[i].From == from) return i;
    }
    if (Clients.size() >= kMaxClients) return std::nullopt;
    const int upstream = socket(Server.Address.ss_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (upstream < 0) return std::nullopt;
    if (connect(upstream, reinterpret_cast<const sockaddr*>(&Server.Address), Server.Length) != 0) {
      close(upstream);
      return std::nullopt;
    }
    Client client;
    client.From = from;
    client.Upstream = upstream;
    client.Log.Address = EndpointText(from);
    std::seed_seq up{Options.Seed, static_cast<std::uint64_t>(Clients.size()), std::uint64_t{0}};
    std::seed_seq down{Options.Seed, static_cast<std::uint64_t>(Clients.size()), std::uint64_t{1}};
    client.UpChances.seed(up);
    client.DownChances.seed(down);
    Clients.push_back(std::move(client));
    return Clients.size() - 1;
  }

  // A datagram came in: counted, then lost, cut off or queued for its time.
  void Take(std::size_t client, bool up, const std::uint8_t* bytes, std::size_t size, Clock::time_point now) {
    // Both draws are made for every datagram, so that a seed gives the same faults whatever the options.
    std::mt19937_64& chances = up ? Clients[client].UpChances : Clients[client].DownChances;
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    const double drop = chance(chances);
    const double reorder = chance(chances);
    LinkCounts& counts = up ? Clients[client].Log.Up : Clients[client].Log.Down;
    ++counts.Received;
    if (IsCut(client, now)) {
      ++counts.CutOff;
      return;
    }
    if (drop < Options.DropRate) {
      ++counts.Dropped;
      return;
    }
    const Clock::time_point due = now + Options.Delay;
    Queue.emplace(due, Pending{NextSequence++, client, up, std::vector<std::uint8_t>(bytes, bytes + size)});
    if (reorder < Options.ReorderRate) {
      // The one before it on the same way, still waiting, now leaves just after it: both still wait at
      // least their delay.
      auto before = Queue.end();
      for (auto it = Queue.begin(); it != Queue.end(); ++it) {
        if (it->second.Client == client && it->second.Up == up && it->second.Sequence + 1 < NextSequence)
          before = it;
      }
      if (before != Queue.end()) {
        Pending moved = std::move(before->second);
        Queue.erase(before);
        Queue.emplace(due, std::move(moved));
        ++counts.Reordered;
      }
    }
  }

  void SendDue(Clock::time_point now) {
    while (!Queue.empty() && Queue.begin()->first <= now) {
      Pending pending = std::move(Queue.begin()->second);
      Queue.erase(Queue.begin());
      const std::lock_guard lock(Mutex);
      Client& client = Clients[pending.Client];
      LinkCounts& counts = pending.Up ? client.Log.Up : client.Log.Down;
      // A cut that began while the datagram waited stops it too.
      if (IsCut(pending.Client, now)) {
        ++counts.CutOff;
        continue;
      }
      const ssize_t sent =
          pending.Up ? send(client.Upstream, pending.Bytes.data(), pending.Bytes.size(), 0)
                     : sendto(Listen, pending.Bytes.data(), pending.Bytes.size(), 0,
                              reinterpret_cast<const sockaddr*>(&client.From.Address), client.From.Length);
      if (sent >= 0) ++counts.Forwarded;
    }
  }
};

bool IsLoopbackAddress(const std::string& address) {
  in_addr v4{};
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

std::unique_ptr<LinkProxy> LinkProxy::Open(const LinkProxyOptions& options, std::string& error) {
  for (const std::string& address : {options.ListenAddress, options.ServerAddress}) {
    if (!IsLoopbackAddress(address)) {
      error = "refused: " + address +
              " is not a loopback address (127.0.0.0/8 or ::1); the proxy works only there";
      return nullptr;
    }
  }
  if (options.ServerPort == 0) {
    error = "no server port";
    return nullptr;
  }
  if (!(options.DropRate >= 0 && options.DropRate <= 1 && options.ReorderRate >= 0 &&
        options.ReorderRate <= 1)) {
    error = "the drop and reorder rates are shares between 0 and 1";
    return nullptr;
  }
  if (options.Delay.count() < 0) {
    error = "the delay cannot be negative";
    return nullptr;
  }
  auto state = std::make_unique<State>();
  state->Options = options;
  state->Server = *LoopbackEndpoint(options.ServerAddress, options.ServerPort);
  Endpoint listen = *LoopbackEndpoint(options.ListenAddress, options.ListenPort);
  state->Listen = socket(listen.Address.ss_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (state->Listen < 0 ||
      bind(state->Listen, reinterpret_cast<const sockaddr*>(&listen.Address), listen.Length) != 0) {
    error = "cannot listen on " + EndpointText(listen) + ": " + std::strerror(errno);
    return nullptr;
  }
  listen.Length = sizeof listen.Address;
  getsockname(state->Listen, reinterpret_cast<sockaddr*>(&listen.Address), &listen.Length);
  auto proxy = std::unique_ptr<LinkProxy>(new LinkProxy(std::move(state)));
  proxy->port_ = ntohs(listen.Address.ss_family == AF_INET
                           ? reinterpret_cast<const sockaddr_in*>(&listen.Address)->sin_port
                           : reinterpret_cast<const sockaddr_in6*>(&listen.Address)->sin6_port);
  return proxy;
}

LinkProxy::LinkProxy(std::unique_ptr<State> state) : state_(std::move(state)) {}
LinkProxy::~LinkProxy() = default;

void LinkProxy::Cut(std::optional<Millis> forHowLong, std::optional<int> client) {
  const std::lock_guard lock(state_->Mutex);
  state_->CutFrom(Clock::now(), forHowLong, client);
}

void LinkProxy::Run() {
  State& s = *state_;
  const Clock::time_point start = Clock::now();
  const Clock::time_point end = s.Options.MaxLife ? start + *s.Options.MaxLife : Clock::time_point::max();
  std::vector<bool> cutStarted(s.Options.Cuts.size(), false);
  std::vector<std::uint8_t> buffer(kMaxDatagram);
  while (!stop_) {
    Clock::time_point now = Clock::now();
    if (now >= end) break;
    {
      const std::lock_guard lock(s.Mutex);
      for (std::size_t i = 0; i < s.Options.Cuts.size(); ++i) {
        const LinkCut& cut = s.Options.Cuts[i];
        if (cutStarted[i] || now < start + cut.At) continue;
        cutStarted[i] = true;
        s.CutFrom(start + cut.At, cut.For, cut.Client);
      }
    }
    s.SendDue(now);

    // Sleep until the next datagram is due, a little at most, so that Stop() and the cuts are seen.
    Clock::time_point wake = std::min(end, now + kLongestPoll);
    if (!s.Queue.empty()) wake = std::min(wake, s.Queue.begin()->first);
    const auto wait = std::chrono::duration_cast<Millis>(wake - now);
    std::vector<pollfd> fds;
    fds.push_back({s.Listen, POLLIN, 0});
    std::size_t clients = 0;
    {
      const std::lock_guard lock(s.Mutex);
      clients = s.Clients.size();
      for (const Client& client : s.Clients) fds.push_back({client.Upstream, POLLIN, 0});
    }
    // Rounded up: a datagram never leaves before its time.
    const int timeout = static_cast<int>(wait.count()) + (wake > now + wait ? 1 : 0);
    if (poll(fds.data(), fds.size(), std::max(0, timeout)) <= 0) continue;
    // Each datagram's delay counts from when it was read, not from when the poll woke: one read late
    // in a burst must not leave early.
    const std::lock_guard lock(s.Mutex);
    if (fds[0].revents & POLLIN) {
      for (int read = 0; read < kReadsPerWake; ++read) {
        Endpoint from;
        from.Length = sizeof from.Address;
        const ssize_t size = recvfrom(s.Listen, buffer.data(), buffer.size(), 0,
                                      reinterpret_cast<sockaddr*>(&from.Address), &from.Length);
        if (size < 0) break;
        const std::optional<std::size_t> client = s.ClientFor(from);
        if (client) s.Take(*client, true, buffer.data(), static_cast<std::size_t>(size), Clock::now());
      }
    }
    for (std::size_t i = 0; i < clients; ++i) {
      if (!(fds[i + 1].revents & (POLLIN | POLLERR))) continue;
      for (int read = 0; read < kReadsPerWake; ++read) {
        const ssize_t size = recv(s.Clients[i].Upstream, buffer.data(), buffer.size(), 0);
        if (size < 0) {
          if (errno == EAGAIN || errno == EWOULDBLOCK) break;
          continue;  // a refusal from a server not (yet) listening: read on
        }
        s.Take(i, false, buffer.data(), static_cast<std::size_t>(size), Clock::now());
      }
    }
  }
}

std::vector<LinkClientLog> LinkProxy::Log() const {
  const std::lock_guard lock(state_->Mutex);
  std::vector<LinkClientLog> log;
  for (const Client& client : state_->Clients) log.push_back(client.Log);
  return log;
}

std::string LinkProxy::LogText() const {
  std::string text;
  const std::vector<LinkClientLog> log = Log();
  for (std::size_t i = 0; i < log.size(); ++i) {
    const std::string client = "client " + std::to_string(i) + " " + log[i].Address;
    text += client + " up: " + CountsText(log[i].Up) + "\n";
    text += client + " down: " + CountsText(log[i].Down) + "\n";
  }
  return text;
}

}  // namespace quindora::test
