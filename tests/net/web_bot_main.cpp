// A computer seat over WebSocket, as a browser takes one: for the tests and benchmarks that play against
// a real `quindora --serve`. Plays until the table ends or the time runs out, then writes one JSON line:
// its seat, the plays checked, the pictures out of step, the matches seen and what it was told that its
// seat could not see.
// Usage: quindora_web_bot PORT CODE NAME [SECONDS]
#include <cstdlib>
#include <iostream>

#include "net_harness.h"
#include "ws_link.h"

int main(int argc, char** argv) {
  using namespace quindora::net::testing;
  if (argc < 4) {
    std::cerr << "usage: quindora_web_bot PORT CODE NAME [SECONDS]\n";
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const int seconds = argc > 4 ? std::atoi(argv[4]) : 120;
  BasicBotClient<WsLink> bot;
  if (!bot.Join(port, argv[2], argv[3])) {
    std::cerr << "quindora_web_bot: cannot connect\n";
    return 1;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until && !bot.Closed && !bot.Mirror().Ended()) {
    bot.Link().Wait(5);
    bot.Step();
  }
  const auto hidden = HiddenCardsSeen(bot.Received, bot.Mirror().Seat());
  std::cout << "{\"seat\":" << bot.Mirror().Seat() << ",\"checked\":" << bot.Mirror().Checked()
            << ",\"desyncs\":" << bot.Mirror().Desyncs() << ",\"matches\":" << bot.Mirror().MatchesSeen()
            << ",\"hidden\":" << hidden.size() << ",\"refusal\":\"" << bot.Refusal << "\"}" << std::endl;
  return bot.Mirror().Ended() ? 0 : 1;
}
