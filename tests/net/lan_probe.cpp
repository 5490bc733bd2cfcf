// Announces and browses for tables against a real Avahi daemon: run by lan_namespace_test.sh inside a
// network namespace of its own, where the daemon sees nothing but loopback. Exits 0 when every step held.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

#include "net/lan_discovery.h"
#include "net/net_host.h"
#include "net/window_seat.h"

namespace {

using namespace quindora;
using Clock = std::chrono::steady_clock;

constexpr auto kWait = std::chrono::seconds(10);
constexpr int kPort = 47123;

// Polls as the game's frames or the window's timer would, up to kWait.
bool WaitFor(const std::function<bool()>& condition) {
  const auto end = Clock::now() + kWait;
  while (Clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

std::string Describe(const std::vector<LanTable>& tables) {
  std::string text = tables.empty() ? "(none)" : "";
  for (const LanTable& table : tables) {
    text += "\n  \"" + table.ServiceName + "\" " + table.Host + " " + table.Address + ":" +
            std::to_string(table.Port);
    for (const auto& [key, value] : table.Txt) text += " " + key + "=" + value;
  }
  return text;
}

// The host's side, in a process of its own: a table hosted as a game window hosts it, announced as "Quindora
// table of Ada" with the free seats the table itself counts (3: the host sits at 0), then follows the lines
// of its standard input ("join": a player sits down over loopback; "twin": a second host of the same name
// starts), and withdraws everything when its input ends.
int Announce(const LanModuleLocation& module) {
  alarm(60);  // a probe left behind ends by itself
  net::WindowSeatOptions options;
  options.Join.Name = "Ada";
  net::ServeOptions serve;
  serve.Bind = "127.0.0.1";
  serve.Port = kPort;
  serve.Codes = {"LANTEST"};
  options.Host = serve;
  options.Join.Seat = 0;
  net::WindowSeat seat(options, std::cerr);
  std::string error;
  if (!seat.Open(error)) {
    std::cerr << "host: " << error << "\n";
    return 2;
  }
  LanAnnouncement announcement;
  announcement.PlayerName = "Ada";
  announcement.Port = seat.HostPort();
  announcement.ProtocolVersion = net::kProtocolVersion;
  announcement.FreeSeats = 3;
  std::string notice;
  std::unique_ptr<LanAnnouncer> announcer;
  // The daemon may still be joining the system bus: a bounded number of tries.
  for (int attempt = 0; attempt < 50 && announcer == nullptr; ++attempt) {
    announcer = StartLanAnnouncer(announcement, notice, module);
    if (announcer == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (announcer == nullptr) {
    std::cerr << "announcer: " << notice << "\n";
    return 2;
  }
  seat.OnFreeSeats([&](int free) { announcer->SetFreeSeats(free); });
  const auto start = Clock::now();
  const auto ms = [&] {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
  };
  if (!WaitFor([&] {
        seat.Pump(ms());
        return announcer->Announced();
      })) {
    std::cerr << "announcer: never announced\n";
    return 2;
  }
  std::unique_ptr<LanAnnouncer> twin;
  net::ClientLink guest;
  bool guestSaidHello = false;
  // The table runs on while the input is read, as the game's loop runs it.
  for (;;) {
    seat.Pump(ms());
    if (guest.Connected() && !guestSaidHello) {
      net::Hello hello;
      hello.Code = "LANTEST";
      hello.Name = "Bo";
      guest.Send(hello);
      guestSaidHello = true;
    }
    if (guest.Socket() >= 0) guest.Poll(0);
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (poll(&in, 1, 20) <= 0) continue;
    std::string line;
    char c = 0;
    ssize_t got = 0;
    while ((got = read(STDIN_FILENO, &c, 1)) == 1 && c != '\n') line += c;
    if (got <= 0 && line.empty()) break;
    if (line == "join") guest.StartConnect("127.0.0.1", seat.HostPort(), error);
    if (line == "twin") twin = StartLanAnnouncer(announcement, notice, module);
  }
  return 0;
}

struct Step {
  const char* What;
  std::function<bool(const std::vector<LanTable>&)> Holds;
};

bool IsAda(const LanTable& table, const std::string& free) {
  const std::map<std::string, std::string, std::less<>> txt = {{"free", free},
                                                                {"proto", std::to_string(net::kProtocolVersion)}};
  return table.ServiceName == "Quindora table of Ada" && table.Port == kPort &&
         table.Address == "127.0.0.1" && !table.Host.empty() && table.Txt == txt;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: quindora_lan_probe MODULE\n";
    return 2;
  }
  const LanModuleLocation module{argv[1]};

  int toHost[2];
  if (pipe(toHost) != 0) return 2;
  const pid_t host = fork();
  if (host < 0) return 2;
  if (host == 0) {
    close(toHost[1]);
    dup2(toHost[0], STDIN_FILENO);
    close(toHost[0]);
    return Announce(module);
  }
  close(toHost[0]);
  auto tell = [&](const std::string& line) {
    const std::string text = line + "\n";
    return write(toHost[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
  };

  std::string notice;
  std::unique_ptr<LanBrowser> browser;
  for (int attempt = 0; attempt < 50 && browser == nullptr; ++attempt) {
    browser = StartLanBrowser(notice, module);
    if (browser == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (browser == nullptr) {
    std::cerr << "browser: " << notice << "\n";
    kill(host, SIGKILL);
    return 1;
  }

  // Each step is waited for with the one browser, as a window open while tables come and go.
  const Step steps[] = {
      {"the table is found with its port, address and TXT record (no code in it)",
       [](const auto& tables) { return tables.size() == 1 && IsAda(tables[0], "3"); }},
      {"a player sitting down at the table reaches the TXT record",
       [](const auto& tables) { return tables.size() == 1 && IsAda(tables[0], "2"); }},
      {"a second host of the same name is announced under another name",
       [](const auto& tables) {
         return tables.size() == 2 && IsAda(tables[0], "2") &&
                tables[1].ServiceName == "Quindora table of Ada #2" && tables[1].Txt.at("free") == "3";
       }},
      {"the tables go when the host stops", [](const auto& tables) { return tables.empty(); }},
  };
  int failed = 0;
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const std::uint64_t before = browser->Changes();
    if (i == 1) tell("join");
    if (i == 2) tell("twin");
    if (i == 3) close(toHost[1]);
    const bool held = WaitFor([&] { return steps[i].Holds(browser->Tables()); });
    std::cout << (held ? "ok: " : "FAIL: ") << steps[i].What << "\n";
    if (!held) {
      std::cout << "  found:" << Describe(browser->Tables()) << "\n";
      ++failed;
      break;
    }
    if (i > 0 && browser->Changes() == before) {
      std::cout << "FAIL: the list changed without Changes() moving\n";
      ++failed;
    }
  }
  if (failed != 0) kill(host, SIGKILL);
  int status = 0;
  waitpid(host, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::cout << "FAIL: the announcing process ended with status " << status << "\n";
    ++failed;
  }
  return failed == 0 ? 0 : 1;
}
