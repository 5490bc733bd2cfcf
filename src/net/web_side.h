// The table's web side: WebSocket peers at /table and the browser page's files over HTTP, on one TCP port.
// It lives in a module of its own, libquindora-web.so, loaded only when a table is held with its web side on,
// so that a game that never holds a table never loads it. The table's loop drives it: nothing here runs a
// thread of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quindora::net {

inline constexpr std::string_view kWebModuleName = "libquindora-web.so";
// The path a browser opens its WebSocket at.
inline constexpr std::string_view kWebTablePath = "/table";

struct WebSideOptions {
  std::string Bind;  // empty: every address of the machine, IPv6 and IPv4
  int Port = 0;      // 0: any free port
  // The browser page's folder (index.html and what it loads); empty or missing: `/` says it is not installed.
  std::filesystem::path PageFolder;
  // Connections from this address may name the browser's own in X-Forwarded-For (a reverse proxy).
  std::string TrustedProxy;
  std::size_t LongestFrame = 4096;          // a longer message is refused by the library (close 1009)
  std::size_t SendQueueBytes = 64 * 1024;  // a peer that lets more pile up is dropped
  std::uint64_t PingMs = 5000;              // every WebSocket peer is pinged this often
  std::uint64_t HandshakeMs = 3000;         // an upgrade or a closing handshake unfinished this long: dropped
  std::uint64_t HttpIdleMs = 10000;         // a plain HTTP connection idle this long is closed
  int HttpConnections = 256;                // plain HTTP connections at once
  int HttpPerAddress = 16;                  // of them from one address (a browser opens about six)
};

// What the web side tells the table, in the order it happened.
struct WebEvent {
  enum Kind { Opened, Message, Closed } What = Opened;
  std::uint64_t Peer = 0;
  std::string Address;  // Opened: the client's numeric address (the forwarded one behind the trusted proxy)
  std::string Via;      // Opened: the proxy's address, when the client came through it
  std::vector<std::uint8_t> Bytes;  // Message: one whole message
  bool Text = false;                // Message: it came as a text frame
};

class WebSide {
 public:
  virtual ~WebSide() = default;
  virtual int Port() const = 0;
  // Waits at most waitMs for traffic on the web side or for `alsoFd` to become readable (the ENet socket;
  // -1: none), running whatever is ready. Returns early when anything happened.
  virtual void Wait(int alsoFd, int waitMs) = 0;
  // The events since the last call.
  virtual std::vector<WebEvent> TakeEvents() = 0;
  // Queues one message as one binary frame; false when the peer is gone or its queue would pass its
  // bound, in which case the peer is dropped (a Closed event follows).
  virtual bool Send(std::uint64_t peer, const std::uint8_t* data, std::size_t size) = 0;
  // Closes after what is queued has gone, with a closing handshake bounded by HandshakeMs.
  virtual void Close(std::uint64_t peer) = 0;
  // Closes at once, without a word (a Closed event follows).
  virtual void Drop(std::uint64_t peer) = 0;
  // How long the peer has sent nothing at all, pongs included.
  virtual std::uint64_t SilentMs(std::uint64_t peer) const = 0;
  // WebSocket peers not yet gone (closing ones too).
  virtual int Peers() const = 0;
};

// The module's entry, looked up by name: a listening web side the caller owns, or nullptr with `error` set.
inline constexpr const char* kWebStartEntry = "QuindoraWebStart";
using WebStartEntry = WebSide* (*)(const WebSideOptions& options, std::string& error);

// Where the module may lie: beside the program (the build tree), then its install's lib/games/quindora.
std::vector<std::filesystem::path> WebModuleCandidates(const std::optional<std::filesystem::path>& programFolder);

// Loads the module (once; `module` empty: the first of WebModuleCandidates) and starts a web side.
std::unique_ptr<WebSide> StartWebSide(const WebSideOptions& options, std::string& error,
                                      const std::filesystem::path& module = {});

}  // namespace quindora::net
