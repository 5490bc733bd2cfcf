// The table's web side on loopback, in one process: browsers' seats (WebSocket) play beside the game's own
// (ENet) under the same rules, limits and refusals, and the HTTP side serves the page's folder and nothing else.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "net/web_side.h"
#include "net_harness.h"
#include "ws_link.h"

namespace quindora::net::testing {
namespace {

namespace fs = std::filesystem;
using WebBot = BasicBotClient<WsLink>;

ServeOptions WebTable(fs::path page = {}) {
  ServeOptions o = FastTable();
  o.Web = WebServeOptions{};
  o.Web->Port = 0;
  o.Web->PageFolder = std::move(page);
  o.Web->Module = QUINDORA_WEB_MODULE;
  return o;
}

struct Served {
  std::ostringstream log, err;
  TableHost host;
  explicit Served(ServeOptions options) : host(std::move(options), log, err) {
    std::string error;
    EXPECT_TRUE(host.Open(error)) << error;
    EXPECT_GT(host.WebPort(), 0) << err.str();
  }
  // Steps the server and the clients until `done` holds, for at most limitMs.
  template <class... Clients>
  bool Run(const std::function<bool()>& done, int limitMs, Clients&... clients) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < until) {
      host.Service(1);
      (clients.Step(), ...);
      if (done()) return true;
    }
    return false;
  }
};

TEST(WebSide, BrowserSeatsAndGameSeatsPlayAWholeMatchWithoutSeeingHiddenCards) {
  Served s(WebTable());
  BotClient enet0, enet1;
  WebBot web0, web1;
  ASSERT_TRUE(enet0.Join(s.host.Port(), "TEST42", "enet0"));
  ASSERT_TRUE(enet1.Join(s.host.Port(), "TEST42", "enet1"));
  ASSERT_TRUE(web0.Join(s.host.WebPort(), "test42", "web0"));
  ASSERT_TRUE(web1.Join(s.host.WebPort(), "TEST42", "web1"));
  // Finished, and every seat told so.
  const auto told = [](auto&... bots) { return ((bots.Mirror().MatchesSeen() == 1) && ...); };
  ASSERT_TRUE(s.Run([&] { return s.host.AllFinished() && told(enet0, enet1, web0, web1); }, 120000, enet0, enet1,
                    web0, web1))
      << s.err.str();
  std::set<int> seats;
  const auto check = [&](auto& bot) {
    SCOPED_TRACE("seat " + std::to_string(bot.Mirror().Seat()));
    seats.insert(bot.Mirror().Seat());
    EXPECT_EQ(bot.Mirror().Desyncs(), 0);
    EXPECT_GT(bot.Mirror().Checked(), 36);
    EXPECT_TRUE(bot.BadMessages.empty());
    EXPECT_EQ(HiddenCardsSeen(bot.Received, bot.Mirror().Seat()), std::vector<std::string>{});
    EXPECT_EQ(bot.Mirror().MatchesSeen(), 1);
  };
  check(enet0);
  check(enet1);
  check(web0);
  check(web1);
  EXPECT_EQ(seats, (std::set<int>{0, 1, 2, 3}));
}

TEST(WebSide, ConnectionsFromOneAddressCountOverBothTransports) {
  ServeOptions o = WebTable();
  o.Limits.PerAddress = 2;
  Served s(o);
  // Two connections from 127.0.0.7 that say nothing yet: one over each transport.
  BotClient enet;
  WebBot web;
  enet.SendHello = web.SendHello = false;
  enet.SendFrom("127.0.0.7");
  web.SendFrom("127.0.0.7");
  ASSERT_TRUE(enet.Join(s.host.Port(), "TEST42", "a"));
  ASSERT_TRUE(web.Join(s.host.WebPort(), "TEST42", "b"));
  ASSERT_TRUE(s.Run([&] { return enet.Link().Connected() && web.Link().Connected(); }, 5000, enet, web));
  // A third over either is told why, from that address only.
  WebBot thirdWeb;
  BotClient thirdEnet;
  WebBot elsewhere;
  thirdWeb.SendFrom("127.0.0.7");
  thirdEnet.SendFrom("127.0.0.7");
  elsewhere.SendFrom("127.0.0.8");
  ASSERT_TRUE(thirdWeb.Join(s.host.WebPort(), "TEST42", "c"));
  ASSERT_TRUE(thirdEnet.Join(s.host.Port(), "TEST42", "d"));
  ASSERT_TRUE(elsewhere.Join(s.host.WebPort(), "TEST42", "e"));
  ASSERT_TRUE(s.Run([&] { return !thirdWeb.Refusal.empty() && thirdEnet.Closed && elsewhere.Mirror().Seat() >= 0; },
                    10000, enet, web, thirdWeb, thirdEnet, elsewhere));
  EXPECT_EQ(thirdWeb.Refusal, "too many connections from your address");
  EXPECT_TRUE(web.Refusal.empty());
}

// What a browser's page might send that the table refuses, as it refuses it from the game.
TEST(WebSide, RefusesOverWebSocketWhatItRefusesOverEnet) {
  Hello hello;
  hello.Code = "TEST42";
  hello.Name = "x";
  struct Case {
    const char* What;
    std::vector<std::uint8_t> Bytes;
    bool Text;
    const char* Refusal;  // empty: closed without a word (the library's own limit)
  };
  const std::vector<Case> cases = {
      {"a text frame", {'h', 'e', 'l', 'l', 'o'}, true, "one binary frame a message, not text"},
      {"a text frame that is no UTF-8", Encode(hello), true, ""},
      {"a message past the protocol's size", std::vector<std::uint8_t>(600, 1), false, "message longer than 512 bytes"},
      {"anything before HELLO", Encode(Message{Start{}}), false, "say HELLO first"},
      {"bytes that are no message", {0xFF, 0x00, 0x13}, false, ""},
      {"a frame past the library's bound", std::vector<std::uint8_t>(5000, 1), false, ""},
  };
  Served s(WebTable());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    WebBot bot;
    bot.SendHello = false;
    ASSERT_TRUE(bot.Join(s.host.WebPort(), "TEST42", "x"));
    ASSERT_TRUE(s.Run([&] { return bot.Link().Connected(); }, 5000, bot));
    bot.Link().SendBytes(c.Bytes, c.Text);
    ASSERT_TRUE(s.Run([&] { return bot.Closed; }, 5000, bot)) << s.err.str();
    if (*c.Refusal != '\0') {
      EXPECT_EQ(bot.Refusal, c.Refusal);
    }
  }
}

// One HTTP exchange on loopback, the server stepped meanwhile: everything the server sent until it closed
// or the answer was whole.
std::string Exchange(Served& s, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(s.host.WebPort()));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::fcntl(fd, F_SETFL, O_NONBLOCK);
  ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
  std::string answer;
  std::size_t sent = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    s.host.Service(2);
    if (sent < request.size()) {
      const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n > 0) sent += static_cast<std::size_t>(n);
    }
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN)) break;
    if (n > 0) answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return answer;
}

std::string Get(std::string_view method, std::string_view target, std::string_view extra = "") {
  return std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: t\r\n" + std::string(extra) +
         "Connection: close\r\n\r\n";
}

struct PageFolder {
  fs::path Root = fs::temp_directory_path() / ("quindora-web-test-" + std::to_string(::getpid()));
  PageFolder() {
    fs::create_directories(Root / "page" / "art");
    Write(Root / "page" / "index.html", "<!doctype html><title>table</title>");
    Write(Root / "page" / "main.js", "console.log(1)");
    Write(Root / "page" / "art" / "cards.png", "PNG!");
    Write(Root / "secret.txt", "outside");
    fs::create_symlink(Root / "secret.txt", Root / "page" / "link.txt");
  }
  ~PageFolder() { fs::remove_all(Root); }
  static void Write(const fs::path& file, std::string_view text) { std::ofstream(file) << text; }
};

TEST(WebSide, ServesThePagesFilesAndNothingElse) {
  PageFolder folder;
  Served s(WebTable(folder.Root / "page"));
  struct Case {
    std::string Request;
    std::string Status;        // the status line's start
    std::vector<std::string> Has;  // texts the answer holds
    std::vector<std::string> HasNot;
  };
  const std::vector<Case> cases = {
      {Get("GET", "/?code=K7M2QX"), "HTTP/1.1 200", {"text/html", "no-cache", "<title>table</title>"}, {}},
      {Get("GET", "/main.js"), "HTTP/1.1 200", {"text/javascript", "no-cache"}, {}},
      {Get("GET", "/art/cards.png"), "HTTP/1.1 200", {"image/png", "max-age=", "PNG!"}, {}},
      {Get("HEAD", "/art/cards.png"), "HTTP/1.1 200", {"Content-Length: 4"}, {"PNG!"}},
      {Get("GET", "/../secret.txt"), "HTTP/1.1 400", {}, {"outside"}},
      {Get("GET", "/art/%2e%2e/%2E%2E/secret.txt"), "HTTP/1.1 400", {}, {"outside"}},
      {Get("GET", "/link.txt"), "HTTP/1.1 404", {}, {"outside"}},
      {Get("GET", "/art/"), "HTTP/1.1 404", {}, {"cards.png"}},
      {Get("GET", "/missing.css"), "HTTP/1.1 404", {}, {}},
      {Get("POST", "/", "Content-Length: 3\r\n") + "a=1", "HTTP/1.1 405", {"Allow: GET, HEAD"}, {}},
      {Get("GET", "/", "X-Long: " + std::string(9000, 'a') + "\r\n"), "HTTP/1.1 431", {}, {"<title>"}},
      {Get("GET", "/elsewhere", "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: "
                                "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"),
       "HTTP/1.1 404", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Request.substr(0, c.Request.find('\r')));
    const std::string answer = Exchange(s, c.Request);
    EXPECT_EQ(answer.substr(0, c.Status.size()), c.Status) << answer.substr(0, 200);
    for (const std::string& text : c.Has) EXPECT_NE(answer.find(text), std::string::npos) << text;
    for (const std::string& text : c.HasNot) EXPECT_EQ(answer.find(text), std::string::npos) << text;
  }
}

TEST(WebSide, WithoutThePageTheRootSaysSoAndTheTableStillWorks) {
  Served s(WebTable());
  const std::string answer = Exchange(s, Get("GET", "/?code=TEST42"));
  EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 200");
  EXPECT_NE(answer.find("not installed"), std::string::npos);
  WebBot bot;
  ASSERT_TRUE(bot.Join(s.host.WebPort(), "TEST42", "web"));
  EXPECT_TRUE(s.Run([&] { return bot.Mirror().Seat() >= 0; }, 5000, bot));
}

TEST(WebSide, APortAlreadyTakenLeavesTheTableWithoutBrowsers) {
  Served first(WebTable());
  ServeOptions o = WebTable();
  o.Web->Port = first.host.WebPort();
  std::ostringstream log, err;
  TableHost second(o, log, err);
  std::string error;
  ASSERT_TRUE(second.Open(error)) << error;
  EXPECT_EQ(second.WebPort(), 0);
  EXPECT_NE(err.str().find("no browser seats"), std::string::npos) << err.str();
}

TEST(WebSide, ASilentBrowserCountsAsGoneAsAGameWould) {
  ServeOptions o = WebTable();
  o.Limits.SilenceMs = 800;
  o.Table.StopAfterMatches = 0;
  Served s(o);
  WebBot bot;
  ASSERT_TRUE(bot.Join(s.host.WebPort(), "TEST42", "web"));
  ASSERT_TRUE(s.Run([&] { return bot.Mirror().Seat() >= 0; }, 5000, bot));
  EXPECT_TRUE(s.host.TableAt(0).HoldsPerson());
  // The browser stops answering (a tab put to sleep): the server drops it within the silence time.
  ASSERT_TRUE(s.Run([&] { return !s.host.TableAt(0).HoldsPerson(); }, 5000));
}

}  // namespace
}  // namespace quindora::net::testing
