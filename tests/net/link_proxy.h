// A UDP forwarder on loopback that puts a bad network between the game's clients and a table: delay,
// loss, reordering and cut connections, for tests and benchmarks (the kernel's traffic shaper is not
// available on our machines). It refuses every address but loopback.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quindora::test {

using Millis = std::chrono::milliseconds;

// A cut of one client's datagrams (both ways), or of every client's, from `At` after the start for `For`
// (or for the rest of the proxy's life: the client's connection then times out).
struct LinkCut {
  Millis At{0};
  std::optional<Millis> For;  // none: forever
  std::optional<int> Client;  // none: every client; else the client's number, in order of its first datagram
};

struct LinkProxyOptions {
  std::string ListenAddress = "127.0.0.1";
  std::uint16_t ListenPort = 0;  // 0: any free port (Port() tells which)
  std::string ServerAddress = "127.0.0.1";
  std::uint16_t ServerPort = 0;
  Millis Delay{0};         // added to every datagram, in each direction
  double DropRate = 0;     // the share of datagrams lost, in each direction
  double ReorderRate = 0;  // the share of datagrams overtaking the one before them (needs a delay)
  std::uint64_t Seed = 1;  // the losses and overtakings follow it
  std::vector<LinkCut> Cuts;
  std::optional<Millis> MaxLife;  // Run returns by itself after this long
};

// What happened to the datagrams of one client, each way.
struct LinkCounts {
  std::uint64_t Received = 0;
  std::uint64_t Forwarded = 0;
  std::uint64_t Dropped = 0;
  std::uint64_t CutOff = 0;
  std::uint64_t Reordered = 0;
};

struct LinkClientLog {
  std::string Address;  // "127.0.0.1:40123"
  LinkCounts Up;        // client to server
  LinkCounts Down;      // server to client
};

class LinkProxy {
 public:
  // Binds the listening socket; nullptr with `error` set for an address that is not loopback, a bad
  // option or a socket that cannot be opened.
  static std::unique_ptr<LinkProxy> Open(const LinkProxyOptions& options, std::string& error);
  ~LinkProxy();
  LinkProxy(const LinkProxy&) = delete;
  LinkProxy& operator=(const LinkProxy&) = delete;

  std::uint16_t Port() const { return port_; }

  // Forwards until Stop() or the proxy's MaxLife; the cuts' times count from the call.
  void Run();
  // From any thread: Run returns within a few milliseconds.
  void Stop() { stop_ = true; }
  // From any thread, while Run goes on: a cut that starts now.
  void Cut(std::optional<Millis> forHowLong, std::optional<int> client);

  std::vector<LinkClientLog> Log() const;
  // One line per client and direction: what was received, forwarded, dropped, cut off and reordered.
  std::string LogText() const;

 private:
  struct State;
  explicit LinkProxy(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
};

// True for 127.0.0.0/8 and ::1 written as numbers: the only addresses the proxy accepts.
bool IsLoopbackAddress(const std::string& address);

}  // namespace quindora::test
