// Whole tables played over loopback by computer clients: the match ends, the pictures agree.
#include <gtest/gtest.h>

#include <sstream>

#include "net_harness.h"

namespace quindora::net::testing {
namespace {

TEST(NetTable, FourBotsPlayAWholeMatch) {
  std::ostringstream log;
  std::ostringstream err;
  TableHost host(FastTable(), log, err);
  std::string error;
  ASSERT_TRUE(host.Open(error)) << error;
  std::vector<std::unique_ptr<BotClient>> bots;
  std::vector<BotClient*> all;
  for (int i = 0; i < 4; ++i) {
    bots.push_back(std::make_unique<BotClient>());
    ASSERT_TRUE(bots.back()->Join(host.Port(), "TEST42", "bot" + std::to_string(i)));
    all.push_back(bots.back().get());
  }
  const bool done = RunUntil(host, all, [&] { return host.AllFinished(); }, 60000);
  const Game& g = host.TableAt(0).TrueGame();
  EXPECT_TRUE(done) << "state " << g.GameState << " played " << g.PlayedCount << " seat " << g.CurrentSeat
                    << " choosing " << g.ChoosingSeat << " deck " << g.DeckPos << "\n" << err.str();
  for (BotClient* b : all) {
    const Game& m = b->Mirror().LocalGame();
    EXPECT_EQ(b->Mirror().Desyncs(), 0);
    EXPECT_GT(b->Mirror().Checked(), 0) << "seat " << b->Mirror().Seat() << " state " << m.GameState << " played "
                                        << m.PlayedCount << " cur " << m.CurrentSeat << " deck " << m.DeckPos
                                        << " blocked " << b->Mirror().Blocked() << " recv " << b->Received.size();
  }
}

}  // namespace
}  // namespace quindora::net::testing
