// quindora-link-proxy: the link-fault proxy as a command, for tests and benchmarks that run the game's
// processes (a server, bots) with a bad network between them. Built with the tests, never installed.
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "link_proxy.h"

namespace {

using quindora::test::LinkCut;
using quindora::test::LinkProxy;
using quindora::test::LinkProxyOptions;
using quindora::test::Millis;

constexpr const char* kUsage =
    "usage: quindora-link-proxy --to PORT [options]\n"
    "Forwards UDP datagrams between clients and a server, both on loopback, with faults.\n"
    "  --to PORT               the server's port\n"
    "  --server ADDRESS        the server's address (127.0.0.1; only loopback is accepted)\n"
    "  --listen PORT           the port clients send to (0, the default: any free one)\n"
    "  --listen-address ADDR   the address clients send to (127.0.0.1; only loopback)\n"
    "  --delay MS              added to every datagram, each way\n"
    "  --drop SHARE            the share of datagrams lost, each way (0 to 1)\n"
    "  --reorder SHARE         the share of datagrams overtaking the one before (needs --delay)\n"
    "  --seed N                the seed of the losses and overtakings (1)\n"
    "  --cut AT:FOR[:CLIENT]   from AT ms after the start, cut for FOR ms (or \"forever\") the CLIENT-th\n"
    "                          client (0 is the first to send) or every client; may be repeated\n"
    "  --max-seconds N         end after N seconds (600)\n"
    "  --log FILE              write the datagram counts there at the end (else to standard error)\n"
    "The first line on standard output is \"listening on ADDRESS:PORT\".\n";

// Points at the proxy only while Run goes on, so a signal before Open or after Run has nothing to
// stop.
LinkProxy* running = nullptr;

// Stop only sets an atomic flag, so Run returns within a few milliseconds and main still writes
// the counts.
void OnSignal(int) {
  if (running != nullptr) running->Stop();
}

// The whole text must be a number that fits the type: "12x", "" and " 5" fail, as do "-1" and
// "70000" read into a 16-bit port.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// stod throws on text that is not a number or is out of range, and both are caught; a trailing
// character fails the length check, and "nan" fails both bounds.
bool ParseShare(const std::string& text, double& value) {
  try {
    std::size_t used = 0;
    value = std::stod(text, &used);
    return used == text.size() && value >= 0 && value <= 1;
  } catch (const std::exception&) {
    return false;
  }
}

// "500:forever:1" cuts client 1 from 500 ms on for good; "500:200" cuts every client from 500 to
// 700 ms; "500" (no colon) and "500::1" (empty length) fail.
bool ParseCut(std::string_view text, LinkCut& cut) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  long long at = 0;
  if (!ParseNumber(text.substr(0, colon), at) || at < 0) return false;
  cut.At = Millis(at);
  std::string_view rest = text.substr(colon + 1);
  const std::size_t second = rest.find(':');
  // With no second colon, npos takes the rest whole as the length.
  const std::string_view length = rest.substr(0, second);
  if (length == "forever") {
    cut.For.reset();
  } else {
    long long ms = 0;
    if (!ParseNumber(length, ms) || ms < 0) return false;
    cut.For = Millis(ms);
  }
  if (second != std::string_view::npos) {
    int client = 0;
    if (!ParseNumber(rest.substr(second + 1), client) || client < 0) return false;
    cut.Client = client;
  }
  return true;
}

// Returns the exit status so each caller can return it straight from main.
int Fail(const std::string& message) {
  std::cerr << "quindora-link-proxy: " << message << "\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  LinkProxyOptions options;
  // Run returns after 600 seconds unless --max-seconds replaces this.
  options.MaxLife = std::chrono::seconds(600);
  std::string logFile;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help") {
      std::cout << kUsage;
      return 0;
    }
    // Every option but --help takes a value; the check comes before ++i so argv is never read past
    // argc.
    if (i + 1 >= argc) return Fail(option + " needs a value (--help lists the options)");
    const std::string value = argv[++i];
    bool good = true;
    if (option == "--to") {
      good = ParseNumber(value, options.ServerPort) && options.ServerPort != 0;
    } else if (option == "--server") {
      options.ServerAddress = value;
    } else if (option == "--listen") {
      good = ParseNumber(value, options.ListenPort);
    } else if (option == "--listen-address") {
      options.ListenAddress = value;
    } else if (option == "--delay") {
      long long ms = 0;
      good = ParseNumber(value, ms) && ms >= 0;
      options.Delay = Millis(ms);
    } else if (option == "--drop") {
      good = ParseShare(value, options.DropRate);
    } else if (option == "--reorder") {
      good = ParseShare(value, options.ReorderRate);
    } else if (option == "--seed") {
      good = ParseNumber(value, options.Seed);
    } else if (option == "--cut") {
      LinkCut cut;
      good = ParseCut(value, cut);
      // A bad cut is pushed too, but ends the program the same way.
      options.Cuts.push_back(cut);
    } else if (option == "--max-seconds") {
      int seconds = 0;
      good = ParseNumber(value, seconds) && seconds > 0;
      options.MaxLife = std::chrono::seconds(seconds);
    } else if (option == "--log") {
      logFile = value;
    } else {
      return Fail("unknown option " + option + " (--help lists the options)");
    }
    if (!good) return Fail("bad value for " + option + ": " + value);
  }
  if (options.ServerPort == 0) return Fail("--to PORT is needed (--help lists the options)");

  std::string error;
  const std::unique_ptr<LinkProxy> proxy = LinkProxy::Open(options, error);
  if (proxy == nullptr) return Fail(error);
  // Set before the handlers are installed so that a signal always finds the proxy.
  running = proxy.get();
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  // A colon means an IPv6 literal, which gets brackets so the port splits off clearly:
  // "[::1]:40123".
  const bool v6 = options.ListenAddress.find(':') != std::string::npos;
  std::cout << "listening on " << (v6 ? "[" + options.ListenAddress + "]" : options.ListenAddress) << ":"
            << proxy->Port() << std::endl;
  proxy->Run();
  // Cleared before the proxy is destroyed when main returns, so a late signal cannot reach it.
  running = nullptr;

  const std::string log = proxy->LogText();
  if (logFile.empty()) {
    std::cerr << log;
  } else {
    std::ofstream out(logFile);
    out << log;
    // A file that cannot be opened or written leaves the stream failed; that ends with status 2.
    if (!out) return Fail("cannot write the log to " + logFile);
  }
  return 0;
}
