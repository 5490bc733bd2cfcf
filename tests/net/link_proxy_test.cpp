// The link-fault proxy between a plain UDP echo and its clients, all on loopback: no datagram leaves
// before its delay, losses and cuts happen (and as seeded), overtaking happens without loss, the proxy
// ends by itself, and it refuses every address but loopback.
#include "link_proxy.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <set>
#include <thread>

namespace quindora::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

// Every wait in these tests ends by itself; this long is only reached when something is broken.
constexpr auto kGiveUp = 5s;

int LoopbackSocket() {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  return fd;
}

std::uint16_t PortOf(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// A UDP echo on loopback, on a thread that ends with the object.
class Echo {
 public:
  Echo() : fd_(LoopbackSocket()), port_(PortOf(fd_)), thread_([this] { Serve(); }) {}
  ~Echo() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  std::uint16_t Port() const { return port_; }

 private:
  void Serve() {
    char buffer[2048];
    while (!stop_) {
      pollfd fd{fd_, POLLIN, 0};
      if (poll(&fd, 1, 20) <= 0) continue;
      sockaddr_storage from{};
      socklen_t length = sizeof from;
      const ssize_t size =
          recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (size > 0) sendto(fd_, buffer, size, 0, reinterpret_cast<const sockaddr*>(&from), length);
    }
  }

  int fd_;
  std::uint16_t port_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A proxy in front of an echo, running on a thread until the fixture goes.
class ProxyRun {
 public:
  explicit ProxyRun(LinkProxyOptions options) {
    options.ServerPort = echo_.Port();
    std::string error;
    proxy_ = LinkProxy::Open(options, error);
    EXPECT_NE(proxy_, nullptr) << error;
    if (proxy_ != nullptr) thread_ = std::thread([this] { proxy_->Run(); });
  }
  ~ProxyRun() {
    if (proxy_ != nullptr) proxy_->Stop();
    if (thread_.joinable()) thread_.join();
  }
  LinkProxy& Proxy() { return *proxy_; }

 private:
  Echo echo_;
  std::unique_ptr<LinkProxy> proxy_;
  std::thread thread_;
};

struct Arrival {
  std::uint32_t Index;
  Clock::duration RoundTrip;
};

// A client of the proxy: each datagram carries its number and the time it was sent.
class Client {
 public:
  explicit Client(std::uint16_t proxyPort) : fd_(LoopbackSocket()) {
    sockaddr_in proxy{};
    proxy.sin_family = AF_INET;
    proxy.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    proxy.sin_port = htons(proxyPort);
    connect(fd_, reinterpret_cast<const sockaddr*>(&proxy), sizeof proxy);
  }
  ~Client() { close(fd_); }

  void Send(std::uint32_t index) {
    char datagram[12];
    const std::int64_t now = Clock::now().time_since_epoch().count();
    std::memcpy(datagram, &index, 4);
    std::memcpy(datagram + 4, &now, 8);
    send(fd_, datagram, sizeof datagram, 0);
  }

  // What comes back until `expected` datagrams are in, or nothing came for `quiet`.
  std::vector<Arrival> Receive(std::size_t expected, Clock::duration quiet) {
    std::vector<Arrival> arrivals;
    const Clock::time_point giveUp = Clock::now() + kGiveUp;
    Clock::time_point last = Clock::now();
    while (arrivals.size() < expected && Clock::now() - last < quiet && Clock::now() < giveUp) {
      pollfd fd{fd_, POLLIN, 0};
      if (poll(&fd, 1, 10) <= 0) continue;
      char datagram[12];
      if (recv(fd_, datagram, sizeof datagram, 0) != sizeof datagram) continue;
      std::uint32_t index;
      std::int64_t sent;
      std::memcpy(&index, datagram, 4);
      std::memcpy(&sent, datagram + 4, 8);
      arrivals.push_back({index, Clock::now() - Clock::time_point(Clock::duration(sent))});
      last = Clock::now();
    }
    return arrivals;
  }

  std::vector<Arrival> Exchange(std::uint32_t count, Clock::duration gap, Clock::duration quiet) {
    for (std::uint32_t i = 0; i < count; ++i) {
      Send(i);
      std::this_thread::sleep_for(gap);
    }
    return Receive(count, quiet);
  }

 private:
  int fd_;
};

std::set<std::uint32_t> Indices(const std::vector<Arrival>& arrivals) {
  std::set<std::uint32_t> indices;
  for (const Arrival& arrival : arrivals) indices.insert(arrival.Index);
  return indices;
}

TEST(LinkProxy, NoDatagramArrivesBeforeItsDelayEachWay) {
  LinkProxyOptions options;
  options.Delay = 100ms;
  ProxyRun run(options);
  Client client(run.Proxy().Port());
  const std::vector<Arrival> arrivals = client.Exchange(20, 5ms, 1s);
  EXPECT_EQ(arrivals.size(), 20u);
  for (const Arrival& arrival : arrivals) EXPECT_GE(arrival.RoundTrip, 200ms) << "datagram " << arrival.Index;
}

// Polls until `settled` holds, up to kGiveUp.
bool WaitUntil(const std::function<bool()>& settled) {
  const Clock::time_point giveUp = Clock::now() + kGiveUp;
  while (!settled() && Clock::now() < giveUp) std::this_thread::sleep_for(5ms);
  return settled();
}

// Losses follow the rate, and the seed: the same seed loses the same datagrams, another seed others.
TEST(LinkProxy, LossesFollowTheRateAndTheSeed) {
  auto lost = [](std::uint64_t seed) {
    LinkProxyOptions options;
    options.DropRate = 0.3;
    options.Seed = seed;
    ProxyRun run(options);
    Client client(run.Proxy().Port());
    for (std::uint32_t i = 0; i < 200; ++i) {
      client.Send(i);
      std::this_thread::sleep_for(1ms);
    }
    // Every datagram is accounted for, each way, once the echo has answered all that reached it.
    LinkClientLog log;
    const bool settled = WaitUntil([&] {
      const std::vector<LinkClientLog> logs = run.Proxy().Log();
      if (logs.size() != 1) return false;
      log = logs[0];
      return log.Up.Received == 200 && log.Up.Forwarded + log.Up.Dropped == 200 &&
             log.Down.Received == log.Up.Forwarded &&
             log.Down.Forwarded + log.Down.Dropped == log.Down.Received;
    });
    EXPECT_TRUE(settled) << run.Proxy().LogText();
    const std::vector<Arrival> arrivals = client.Receive(log.Down.Forwarded, 1s);
    EXPECT_EQ(arrivals.size(), log.Down.Forwarded);
    return Indices(arrivals);
  };
  const std::set<std::uint32_t> first = lost(7);
  // Both ways lose 30%: about half come back.
  EXPECT_GT(first.size(), 50u);
  EXPECT_LT(first.size(), 150u);
  EXPECT_EQ(lost(7), first);
  EXPECT_NE(lost(8), first);
}

TEST(LinkProxy, OvertakingMixesTheOrderButLosesNothing) {
  LinkProxyOptions options;
  options.Delay = 30ms;
  options.ReorderRate = 0.5;
  ProxyRun run(options);
  Client client(run.Proxy().Port());
  const std::vector<Arrival> arrivals = client.Exchange(50, 2ms, 500ms);
  ASSERT_EQ(Indices(arrivals).size(), 50u);
  EXPECT_EQ(arrivals.size(), 50u);
  bool outOfOrder = false;
  for (std::size_t i = 1; i < arrivals.size(); ++i) outOfOrder |= arrivals[i].Index < arrivals[i - 1].Index;
  EXPECT_TRUE(outOfOrder);
  for (const Arrival& arrival : arrivals) EXPECT_GE(arrival.RoundTrip, 60ms) << "datagram " << arrival.Index;
  EXPECT_GT(run.Proxy().Log()[0].Up.Reordered, 0u);
}

TEST(LinkProxy, CutsStopOneClientOrAllForAWhileOrForever) {
  ProxyRun run(LinkProxyOptions{});
  Client first(run.Proxy().Port());
  Client second(run.Proxy().Port());
  // Their first datagrams make them clients 0 and 1.
  first.Send(0);
  ASSERT_EQ(first.Receive(1, 1s).size(), 1u);
  second.Send(0);
  ASSERT_EQ(second.Receive(1, 1s).size(), 1u);

  // Everyone, for a second: the datagram sent in it is lost, one sent after it passes.
  run.Proxy().Cut(1000ms, std::nullopt);
  const Clock::time_point cut = Clock::now();
  first.Send(1);
  std::this_thread::sleep_until(cut + 1100ms);
  first.Send(2);
  std::vector<Arrival> arrivals = first.Receive(2, 500ms);
  ASSERT_EQ(arrivals.size(), 1u);
  EXPECT_EQ(arrivals[0].Index, 2u);

  // The second client, forever: the first one still gets through.
  run.Proxy().Cut(std::nullopt, 1);
  second.Send(3);
  first.Send(3);
  EXPECT_EQ(first.Receive(1, 1s).size(), 1u);
  EXPECT_TRUE(second.Receive(1, 300ms).empty());

  const std::vector<LinkClientLog> log = run.Proxy().Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].Up.CutOff, 1u);
  EXPECT_EQ(log[1].Up.CutOff, 1u);
}

TEST(LinkProxy, EndsByItselfAfterItsLife) {
  Echo echo;
  LinkProxyOptions options;
  options.ServerPort = echo.Port();
  options.MaxLife = 200ms;
  std::string error;
  const std::unique_ptr<LinkProxy> proxy = LinkProxy::Open(options, error);
  ASSERT_NE(proxy, nullptr) << error;
  auto running = std::async(std::launch::async, [&] { proxy->Run(); });
  EXPECT_EQ(running.wait_for(kGiveUp), std::future_status::ready);
  if (running.wait_for(0s) != std::future_status::ready) proxy->Stop();
}

TEST(LinkProxy, RefusesEveryAddressButLoopback) {
  struct Case {
    std::string Address;
    bool Loopback;
  };
  const Case cases[] = {
      {"127.0.0.1", true},     {"127.1.2.3", true}, {"::1", true},        {"0.0.0.0", false},
      {"192.168.1.10", false}, {"8.8.8.8", false},  {"::", false},        {"fe80::1", false},
      {"localhost", false},    {"", false},         {"128.0.0.1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsLoopbackAddress(c.Address), c.Loopback) << c.Address;
    if (c.Loopback) continue;
    for (const bool listen : {true, false}) {
      LinkProxyOptions options;
      options.ServerPort = 9;
      (listen ? options.ListenAddress : options.ServerAddress) = c.Address;
      std::string error;
      EXPECT_EQ(LinkProxy::Open(options, error), nullptr) << c.Address;
      EXPECT_THAT(error, HasSubstr("is not a loopback address")) << c.Address;
    }
  }
}

}  // namespace
}  // namespace quindora::test
