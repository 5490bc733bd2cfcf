// A window's seat at a table on loopback: refusals before the window opens, the hosted table's lobby and
// start, a hand played through the window's input, the pause by name, and the host's leaving.
#include "net/window_seat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "game/seat0_players.h"
#include "link_proxy.h"
#include "net/machine_addresses.h"
#include "net_harness.h"

namespace quindora::net::testing {
namespace {

constexpr std::uint64_t kFrameMs = 16;

WindowSeatOptions HostedBy(const std::string& name) {
  WindowSeatOptions o;
  o.Join.Name = name;
  o.Join.Seat = 0;
  ServeOptions serve = FastTable();
  serve.Table.StopAfterMatches = 0;
  o.Host = serve;
  return o;
}

bool Contains(const std::vector<std::string>& rows, const std::string& row) {
  return std::find(rows.begin(), rows.end(), row) != rows.end();
}

// The window's pass, stepped with a virtual clock: the network step, then a frame with `input`.
class WindowDriver {
 public:
  explicit WindowDriver(WindowSeat& seat) : seat_(seat), services_(99, err_) {}
  void Pass(GameMain::InputSnapshot input = {}, bool computerPlays = false) {
    seat_.Pump(services_.now);
    if (computerPlays) player_.Act(seat_.LocalGame(), input);
    seat_.Frame(services_, input, services_.now);
    services_.now += kFrameMs;
  }
  std::uint64_t Now() const { return services_.now; }

 private:
  WindowSeat& seat_;
  std::ostringstream err_;
  SimServices services_;
  GameMain::ComputerSeat0 player_;
};

GameMain::InputSnapshot Key(int key) {
  GameMain::InputSnapshot in;
  in.KeyPressed[key] = true;
  in.KeyDown[key] = true;
  return in;
}

TEST(WindowSeat, RefusalsAndSilenceEndTheJoinWithAOneLineReason) {
  std::ostringstream log, err;
  TableHost host(FastTable(), log, err);
  std::string error;
  ASSERT_TRUE(host.Open(error)) << error;
  struct Case {
    std::string Code;
    int Port;
    std::string Says;
  };
  // A port where nothing listens: the first free one after the table's (closed again at once).
  int silentPort = 0;
  {
    ServeOptions o = FastTable();
    TableHost probe(o, log, err);
    ASSERT_TRUE(probe.Open(error));
    silentPort = probe.Port();
  }
  const Case cases[] = {
      {"NOPE99", host.Port(), "wrong table code"},
      {"TEST42", silentPort, "no answer from 127.0.0.1:" + std::to_string(silentPort)},
  };
  for (const Case& c : cases) {
    WindowSeatOptions o;
    o.Join.Host = "127.0.0.1";
    o.Join.Port = c.Port;
    o.Join.Code = c.Code;
    o.Join.ConnectTimeoutMs = 800;
    WindowSeat seat(o, err);
    // The table answers only when it is serviced: a thread would do it in another process.
    std::string why;
    bool opened = true;
    std::thread server([&] {
      for (int i = 0; i < 200; ++i) host.Service(5);
    });
    opened = seat.Open(why);
    server.join();
    EXPECT_FALSE(opened) << c.Code;
    EXPECT_NE(why.find(c.Says), std::string::npos) << why;
    EXPECT_EQ(why.find('\n'), std::string::npos);
  }
}

// The game window joins in its own passes, saying where it connects meanwhile: seated, or failed before
// being seated (which the window tells apart from a table lost later); Escape meanwhile leaves.
TEST(WindowSeat, AJoinGoesOnInTheWindowsPassesUntilSeatedOrFailed) {
  std::ostringstream log, err;
  TableHost host(FastTable(), log, err);
  std::string error;
  ASSERT_TRUE(host.Open(error)) << error;
  int silentPort = 0;
  {
    TableHost probe(FastTable(), log, err);
    ASSERT_TRUE(probe.Open(error));
    silentPort = probe.Port();
  }
  struct Case {
    std::string Code;
    int Port;
    std::string Fails;  // empty: seated
  };
  const Case cases[] = {
      {"TEST42", host.Port(), ""},
      {"NOPE99", host.Port(), "the table refused this player: wrong table code"},
      {"TEST42", silentPort, "no answer from 127.0.0.1:" + std::to_string(silentPort)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Code + " at " + std::to_string(c.Port));
    WindowSeatOptions o;
    o.Join.Host = "127.0.0.1";
    o.Join.Port = c.Port;
    o.Join.Code = c.Code;
    o.Join.ConnectTimeoutMs = 3000;  // on the passes' clock, 16 ms a pass
    WindowSeat seat(o, err);
    ASSERT_TRUE(seat.Begin(error)) << error;
    EXPECT_TRUE(seat.Joining());
    EXPECT_EQ(seat.Lines(0).Lobby,
              (std::vector<std::string>{"Connecting to 127.0.0.1:" + std::to_string(c.Port) + "...",
                                        "Press Escape to cancel"}));
    std::uint64_t now = 0;
    for (int n = 0; n < 1000 && seat.Joining(); ++n, now += kFrameMs) {
      host.Service(5);
      seat.Pump(now);
    }
    EXPECT_FALSE(seat.Joining());
    if (c.Fails.empty()) {
      EXPECT_FALSE(seat.Over());
      EXPECT_GE(seat.Seat(), 0);
      for (const std::string& row : seat.Lines(now).Lobby) EXPECT_NE(row.rfind("Connecting", 0), 0u) << row;
      seat.Leave();
    } else {
      ASSERT_TRUE(seat.Over());
      EXPECT_EQ(seat.Over()->Text, c.Fails);
      EXPECT_TRUE(seat.Over()->Failed);
      EXPECT_TRUE(seat.Over()->BeforeSeated);
    }
  }

  WindowSeatOptions o;
  o.Join.Host = "127.0.0.1";
  o.Join.Port = silentPort;
  o.Join.Code = "TEST42";
  WindowSeat seat(o, err);
  ASSERT_TRUE(seat.Begin(error)) << error;
  SimServices services(1, err);
  GameMain::InputSnapshot escape = Key(GameMain::kKeyEscape);
  seat.Pump(0);
  EXPECT_EQ(seat.Frame(services, escape, 0), GameMain::FrameRequest::Exit);
  EXPECT_TRUE(seat.Joining());
}

TEST(WindowSeat, AGameStartedAgainGetsItsSeatBackByTheTokenItKept) {
  char folderName[] = "/tmp/quindora-kept-XXXXXX";
  const std::filesystem::path folder = mkdtemp(folderName);
  std::ostringstream log, err;
  TableHost host(FastTable(21), log, err);  // it starts when the fourth sits down
  std::string error;
  ASSERT_TRUE(host.Open(error)) << error;
  std::vector<std::unique_ptr<BotClient>> bots;
  for (int i = 0; i < 3; ++i) {
    bots.push_back(std::make_unique<BotClient>());
    ASSERT_TRUE(bots.back()->Join(host.Port(), "TEST42", "Bot" + std::to_string(i), i));
  }
  for (int n = 0; n < 5000 && !std::all_of(bots.begin(), bots.end(), [](auto& b) { return b->Mirror().Seat() >= 0; }); ++n) {
    host.Service(1);
    for (auto& b : bots) b->Step();
  }
  // Opens a window's seat at the table while the table and the bots go on in another thread.
  const auto open = [&](std::optional<std::filesystem::path> kept, std::string& why) {
    WindowSeatOptions o;
    o.Join.Host = "127.0.0.1";
    o.Join.Port = host.Port();
    o.Join.Code = "TEST42";
    o.Join.Name = "Ann";
    o.Join.ConnectTimeoutMs = 3000;
    o.RejoinFolder = kept;
    auto seat = std::make_unique<WindowSeat>(o, err);
    bool done = false;
    std::thread table([&] {
      for (int i = 0; i < 1000 && !done; ++i) {
        host.Service(2);
        for (auto& b : bots) b->Step();
      }
    });
    if (!seat->Open(why)) seat.reset();
    done = true;
    table.join();
    return seat;
  };
  std::unique_ptr<WindowSeat> first = open(folder, error);
  ASSERT_TRUE(first) << error;
  ASSERT_EQ(first->Seat(), 3);
  WindowDriver window(*first);
  const auto plays = [&] { return host.TableAt(0).TrueGame().PlayedCount; };
  for (int n = 0; n < 20000 && plays() < 5; ++n) {
    window.Pass({}, true);
    host.Service(0);
    for (auto& b : bots) b->Step();
  }
  ASSERT_GE(plays(), 5);
  first.reset();  // the game is killed: no goodbye, the table still thinks it there
  // The table plays on to the gone player's next turn, and waits there.
  for (int n = 0; n < 20000 && host.TableAt(0).AwaitedSeat() != 3; ++n) {
    host.Service(0);
    for (auto& b : bots) b->Step();
  }
  ASSERT_EQ(host.TableAt(0).AwaitedSeat(), 3);

  // Started again without the kept token the table is full; with it, the seat is back at once.
  std::string why;
  EXPECT_FALSE(open(std::nullopt, why));
  EXPECT_NE(why.find("every seat at this table is taken"), std::string::npos) << why;
  const int playsAtRestart = plays();
  std::unique_ptr<WindowSeat> again = open(folder, why);
  ASSERT_TRUE(again) << why;
  EXPECT_EQ(again->Seat(), 3);
  EXPECT_FALSE(again->Watching());
  // The hand told again is laid out at once, not dealt and played again card by card.
  WindowDriver rewindow(*again);
  for (int n = 0; n < 5 && again->Shown().PlayedCount < playsAtRestart; ++n) {
    rewindow.Pass();
    host.Service(0);
  }
  EXPECT_EQ(again->Shown().PlayedCount, playsAtRestart);
  EXPECT_FALSE(GameMain::AnyCardMoving(again->Shown())) << "nothing of the past flies again";
  std::filesystem::remove_all(folder);
}

TEST(WindowSeat, SilenceIsToldAfterFiveSecondsAndTheSeatGivenUpAtTheSilenceTimeOnBothSides) {
  constexpr std::uint64_t kSilence = 8000;
  std::ostringstream log, err;
  ServeOptions serve = FastTable(31);
  serve.Table.Fast = false;  // at a player's pace, on the real clock the silence is measured on
  serve.Table.StopAfterMatches = 0;
  serve.Table.StartAfterMs = 0;
  serve.Limits.SilenceMs = kSilence;
  TableHost host(serve, log, err);
  std::string error;
  ASSERT_TRUE(host.Open(error)) << error;
  test::LinkProxyOptions po;
  po.ServerPort = static_cast<std::uint16_t>(host.Port());
  po.MaxLife = std::chrono::seconds(60);
  auto proxy = test::LinkProxy::Open(po, error);
  ASSERT_TRUE(proxy) << error;
  std::thread forwarding([&] { proxy->Run(); });

  WindowSeatOptions o;
  o.Join.Host = "127.0.0.1";
  o.Join.Port = proxy->Port();
  o.Join.Code = "TEST42";
  o.Join.Name = "Ann";
  o.Join.RejoinMs = 60000;
  WindowSeat seat(o, err);
  bool opened = false;
  {
    bool done = false;
    std::thread table([&] {
      while (!done) host.Service(2);
    });
    opened = seat.Open(error);
    done = true;
    table.join();
  }
  ASSERT_TRUE(opened) << error;
  WindowDriver window(seat);
  const auto start = std::chrono::steady_clock::now();
  const auto ms = [&] {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  };
  const auto pass = [&] {
    host.Service(1);
    window.Pass({}, true);
  };
  // Ann may have come in during the first deal and watch it: the cut comes once she holds her seat.
  const auto seated = [&] { return host.TableAt(0).HoldsPerson() && host.TableAt(0).TrueGame().PlayedCount >= 3; };
  while (ms() < 40000 && !seated()) pass();
  ASSERT_TRUE(seated());

  // The window's datagrams stop both ways, as when its network goes; the cut holds for every connection, so
  // the window's new one, when it gives up on the old, cannot take the seat back before the server lets it go.
  proxy->Cut(std::nullopt, std::nullopt);
  const std::uint64_t cut = ms();
  std::optional<std::uint64_t> words, serverGaveUp, windowGaveUp;
  while (ms() < cut + kSilence + 8000 && !(words && serverGaveUp && windowGaveUp)) {
    pass();
    if (!words && !seat.Lines(window.Now()).Connection.empty()) words = ms() - cut;
    if (!serverGaveUp && !host.TableAt(0).HoldsPerson()) serverGaveUp = ms() - cut;
    if (!windowGaveUp && seat.Reconnecting()) windowGaveUp = ms() - cut;
  }
  proxy->Stop();
  forwarding.join();
  const auto shown = [](const std::optional<std::uint64_t>& t) { return t ? std::to_string(*t) : "never"; };
  ASSERT_TRUE(words && serverGaveUp && windowGaveUp)
      << "words " << shown(words) << ", server gave up " << shown(serverGaveUp) << ", window gave up "
      << shown(windowGaveUp);
  // The last word from the other side came at most a keep-alive interval before the cut.
  EXPECT_GE(*words, 5000u - 1000u);
  EXPECT_LE(*words, 5000u + 1000u);
  EXPECT_GE(*serverGaveUp, kSilence - 1000);
  EXPECT_LE(*serverGaveUp, kSilence + 1000);
  EXPECT_GE(*windowGaveUp, kSilence - 1000);
  EXPECT_LE(*windowGaveUp, kSilence + 1000);
}

TEST(WindowSeat, TheHostSeesTheLobbyStartsTheTablePlaysAHandAndEndsTheTableForAll) {
  std::ostringstream err;
  WindowSeat seat(HostedBy("Hosty"), err);
  std::string error;
  ASSERT_TRUE(seat.Open(error)) << error;
  ASSERT_TRUE(seat.Hosting());
  WindowDriver window(seat);
  std::vector<std::unique_ptr<BotClient>> bots;
  for (int i = 1; i <= 2; ++i) {
    bots.push_back(std::make_unique<BotClient>());
    ASSERT_TRUE(bots.back()->Join(seat.HostPort(), seat.HostCode(), "Bot" + std::to_string(i), i));
  }
  const auto step = [&](GameMain::InputSnapshot in = {}, bool play = false) {
    window.Pass(in, play);
    for (auto& b : bots) b->Step();
  };
  // The lobby: where to join and the code (the table is bound to loopback: that address), who sits where
  // (one seat left to the computer), how it starts.
  for (int n = 0; n < 3000 && seat.Lines(window.Now()).SeatNames[2] != "Bot2"; ++n) step();
  TableLines lines = seat.Lines(window.Now());
  EXPECT_EQ(lines.Invitation, (std::vector<std::string>{"Tell the others to join at",
                                                        "127.0.0.1:" + std::to_string(seat.HostPort()),
                                                        "with the code " + seat.HostCode()}));
  EXPECT_TRUE(Contains(lines.Lobby, "Seat 0: Hosty - you"));
  EXPECT_TRUE(Contains(lines.Lobby, "Seat 3: computer"));
  EXPECT_TRUE(Contains(lines.Lobby, "Press Enter to start"));
  EXPECT_EQ(lines.SeatNames, (std::array<std::string, 4>{"Hosty", "Bot1", "Bot2", "computer"}));
  // Nothing is dealt before the host starts, whatever the bots do.
  for (int n = 0; n < 100; ++n) step();
  EXPECT_EQ(seat.Shown().PlayedCount, 0);
  EXPECT_TRUE(seat.Shown().GameState.empty());

  step(Key(GameMain::kKeyEnter));
  for (int n = 0; n < 2000 && !seat.Lines(window.Now()).Lobby.empty(); ++n) step();
  EXPECT_TRUE(seat.Lines(window.Now()).Lobby.empty());
  EXPECT_TRUE(seat.Lines(window.Now()).Invitation.empty());

  // P pauses the whole table, and the pause names who paused.
  for (int n = 0; n < 2000 && seat.Shown().GameState.empty(); ++n) step();
  step(Key(GameMain::kKeyPause));
  for (int n = 0; n < 2000 && seat.Lines(window.Now()).PausedBy.empty(); ++n) step();
  EXPECT_EQ(seat.Lines(window.Now()).PausedBy, "Paused by Hosty");
  step(Key(GameMain::kKeyPause));
  for (int n = 0; n < 2000 && !seat.Lines(window.Now()).PausedBy.empty(); ++n) step();
  EXPECT_EQ(seat.Lines(window.Now()).PausedBy, "");

  // A whole hand, seat 0 played through the window's input as a person's clicks would be.
  for (int n = 0; n < 60000 && seat.Shown().GameState != "END OF MATCH"; ++n) step({}, true);
  EXPECT_EQ(seat.Shown().GameState, "END OF MATCH");
  EXPECT_EQ(seat.Shown().PlayedCount, 36);
  for (auto& b : bots) EXPECT_EQ(b->Mirror().Desyncs(), 0);

  // The host leaves: every player is told the table has ended.
  seat.Leave();
  for (int n = 0; n < 500; ++n) {
    for (auto& b : bots) b->Step();
  }
  for (auto& b : bots) {
    EXPECT_TRUE(b->Mirror().Ended());
    EXPECT_NE(b->Mirror().EndText().find("the table has ended"), std::string::npos);
  }
}

TEST(WindowSeatLines, NamesRoundTheTableFromTheOwnSeat) {
  Seats s;
  s.Seat[0] = {"Ann", Holder::Person};
  s.Seat[1] = {"", Holder::Computer};
  s.Seat[2] = {"Bob", Holder::Away};
  s.Seat[3] = {"Cy", Holder::Person};
  struct Case {
    int Own;
    std::array<std::string, 4> Names;
  };
  const Case cases[] = {
      {0, {"Ann", "computer", "(Bob)", "Cy"}},
      {3, {"Cy", "Ann", "computer", "(Bob)"}},
      {-1, {"", "", "", ""}},  // before the table has seated this player
  };
  for (const Case& c : cases) EXPECT_EQ(SeatNamesFrom(s, c.Own), c.Names) << c.Own;
  const auto rows = LobbyRows(s, 3, "XY12", false);
  EXPECT_EQ(rows.front(), "Table XY12");
  EXPECT_EQ(rows[4], "Seat 3: Cy - you");
  EXPECT_EQ(rows.back(), "Waiting for the table to start");
  // The host's lobby leaves the code to the invitation above it.
  EXPECT_EQ(LobbyRows(s, 0, "XY12", true).front(), "Seat 0: Ann - you");
}

TEST(WindowSeatLines, TheHostsInvitationHasEachAddressAndTheCodeOnRowsOfTheirOwn) {
  struct Case {
    std::vector<std::string> Addresses;
    std::vector<std::string> Rows;
    std::string Link;  // the browser link, when the table has a web side
  };
  const std::string link = "http://192.168.1.20:47078/?code=K7M2QX";
  const Case cases[] = {
      {{"192.168.1.20"}, {"Tell the others to join at", "192.168.1.20:47078", "with the code K7M2QX"}, ""},
      {{"192.168.1.20", "10.8.0.2"},
       {"Tell the others to join at", "192.168.1.20:47078", "or 10.8.0.2:47078", "with the code K7M2QX"},
       ""},
      {{"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"},  // the first three
       {"Tell the others to join at", "10.0.0.1:47078", "or 10.0.0.2:47078", "or 10.0.0.3:47078",
        "with the code K7M2QX"},
       ""},
      {{}, {"Tell the others to join at", "with the code K7M2QX"}, ""},
      // With the browser link, five rows still fit above the upper seats: the first address only.
      {{"192.168.1.20", "10.8.0.2"},
       {"Tell the others to join at", "192.168.1.20:47078", "with the code K7M2QX", "or in a browser at", link},
       link},
      {{"192.168.1.20"},
       {"Tell the others to join at", "192.168.1.20:47078", "with the code K7M2QX", "or in a browser at",
        "https://cards.example.org/a-very-long-path/?..."},
       "https://cards.example.org/a-very-long-path/?code=K7M2QX"},
  };
  for (const Case& c : cases) {
    const auto rows = InvitationRows(c.Addresses, 47078, "K7M2QX", c.Link);
    EXPECT_EQ(rows, c.Rows);
    for (const std::string& row : rows) EXPECT_LE(row.size(), kRowGlyphs) << row;
  }
  // The longest: an address of every digit, a port of five, a code of sixteen.
  for (const std::string& row : InvitationRows({"255.255.255.255"}, 65535, std::string(16, 'Q'))) {
    EXPECT_LE(row.size(), kRowGlyphs) << row;
  }
}

TEST(WindowSeatLines, ConnectingSaysWhereAsTypedOnRowsTheTableHolds) {
  struct Case {
    std::string Host;
    int Port;
    std::vector<std::string> Rows;
  };
  const std::string longName = "a-rather-long-host-name.of-the-kitchen.example.org";
  const Case cases[] = {
      {"127.0.0.1", 47199, {"Connecting to 127.0.0.1:47199...", "Press Escape to cancel"}},
      {"::1", 6000, {"Connecting to [::1]:6000...", "Press Escape to cancel"}},
      {"cards.example", 47078, {"Connecting to cards.example:47078...", "Press Escape to cancel"}},
      {longName, 47078, {"Connecting to", longName.substr(0, 44) + "...", "Press Escape to cancel"}},
  };
  for (const Case& c : cases) {
    const auto rows = ConnectingRows(c.Host, c.Port);
    EXPECT_EQ(rows, c.Rows);
    for (const std::string& row : rows) EXPECT_LE(row.size(), kRowGlyphs) << row;
  }
}

// Loopback first only when nothing else: the others could not reach it.
TEST(MachineAddresses, LocalNetworksFirstThenTheRestLoopbackOnlyAlone) {
  struct Case {
    std::vector<std::string> Found;
    std::vector<std::string> Told;
  };
  const Case cases[] = {
      {{"127.0.0.1", "192.168.1.20"}, {"192.168.1.20"}},
      {{"127.0.0.1"}, {"127.0.0.1"}},
      {{"203.0.113.5", "127.0.0.1", "10.1.2.3", "172.20.0.1", "192.168.0.9"},
       {"10.1.2.3", "172.20.0.1", "192.168.0.9", "203.0.113.5"}},
      // 172.16/12 ends at 172.31; 192.169 and 11 are no local networks.
      {{"172.32.0.1", "172.31.255.1", "192.169.0.1", "11.0.0.1", "172.15.0.1"},
       {"172.31.255.1", "172.32.0.1", "192.169.0.1", "11.0.0.1", "172.15.0.1"}},
      {{"10.0.0.1", "10.0.0.1", "fe80::1", "not an address"}, {"10.0.0.1"}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(RankedAddresses(c.Found), c.Told);
  for (const std::string& a : MachineAddresses()) EXPECT_EQ(a.find(':'), std::string::npos) << a;
}

}  // namespace
}  // namespace quindora::net::testing
