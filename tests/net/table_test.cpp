// Whole tables played over loopback by computer clients: the match ends, every picture agrees with the
// table's after every play, and no client is ever told a card its seat cannot see.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "net_harness.h"

namespace quindora::net::testing {
namespace {

struct FourBots {
  std::ostringstream log, err;
  TableHost host;
  std::vector<std::unique_ptr<BotClient>> bots;

  explicit FourBots(ServeOptions options = FastTable()) : host(std::move(options), log, err) {}

  void Open(int people = 4) {
    std::string error;
    ASSERT_TRUE(host.Open(error)) << error;
    for (int i = 0; i < people; ++i) {
      bots.push_back(std::make_unique<BotClient>());
      ASSERT_TRUE(bots.back()->Join(host.Port(), "TEST42", "bot" + std::to_string(i)));
    }
  }
  std::vector<BotClient*> All() {
    std::vector<BotClient*> all;
    for (auto& b : bots) all.push_back(b.get());
    return all;
  }
  bool Run(const std::function<bool()>& done, int limitMs = 60000) { return RunUntil(host, All(), done, limitMs); }
};

TEST(NetTable, FourBotsPlayAWholeMatchWithoutDesynchronisingOrSeeingHiddenCards) {
  FourBots t;
  t.Open();
  ASSERT_TRUE(t.Run([&] { return t.host.AllFinished(); })) << t.err.str();
  for (BotClient* b : t.All()) {
    SCOPED_TRACE("seat " + std::to_string(b->Mirror().Seat()));
    EXPECT_EQ(b->Mirror().Desyncs(), 0);
    EXPECT_GT(b->Mirror().Checked(), 36);
    EXPECT_TRUE(b->BadMessages.empty());
    EXPECT_EQ(HiddenCardsSeen(b->Received, b->Mirror().Seat()), std::vector<std::string>{});
    EXPECT_EQ(b->Mirror().MatchesSeen(), 1);
  }
}

TEST(NetTable, TwoPeopleAndTheComputerInTheEmptySeats) {
  ServeOptions o = FastTable(11);
  o.Table.AcesMode = false;
  FourBots t(o);
  t.Open(2);
  const auto seated = [&] {
    return std::all_of(t.bots.begin(), t.bots.end(), [](auto& b) { return b->Mirror().Seat() >= 0; });
  };
  ASSERT_TRUE(t.Run(seated, 10000));
  EXPECT_FALSE(t.host.TableAt(0).Started());  // two people: the table waits for START
  t.bots[0]->Link().Send(Start{});
  ASSERT_TRUE(t.Run([&] { return t.host.AllFinished(); })) << t.err.str();
  for (BotClient* b : t.All()) {
    EXPECT_EQ(b->Mirror().Desyncs(), 0);
    EXPECT_GT(b->Mirror().Checked(), 36);
  }
}

TEST(NetTable, ANewcomerMidHandWatchesThenPlaysWithoutSeeingCardsDealtBeforeIt) {
  // Seated mid-hand at once (a computer seat) and at the deal (after the first round), over the network:
  // the newcomer's picture follows the table's through both, and it is never told a card dealt before it sat.
  for (const int joinAfter : {2, 30}) {
    SCOPED_TRACE("joins after play " + std::to_string(joinAfter));
    FourBots t;
    t.Open(2);
    const auto plays = [&] { return t.host.TableAt(0).TrueGame().PlayedCount; };
    ASSERT_TRUE(t.Run([&] { return t.bots[0]->Mirror().Seat() >= 0 && t.bots[1]->Mirror().Seat() >= 0; }, 10000));
    t.bots[0]->Link().Send(Start{});
    ASSERT_TRUE(t.Run([&] { return plays() >= joinAfter; }));
    t.bots.push_back(std::make_unique<BotClient>());
    BotClient& late = *t.bots.back();
    ASSERT_TRUE(late.Join(t.host.Port(), "TEST42", "late", 2));
    ASSERT_TRUE(t.Run([&] { return late.Mirror().Watching(); }, 10000));
    ASSERT_TRUE(t.Run([&] { return late.Mirror().Seat() == 2 && !late.Mirror().Watching(); }));
    ASSERT_TRUE(t.Run([&] { return t.host.AllFinished(); })) << t.err.str();
    EXPECT_EQ(late.Mirror().Desyncs(), 0);
    EXPECT_GT(late.Mirror().Checked(), 36);
    EXPECT_TRUE(late.BadMessages.empty());
    EXPECT_EQ(HiddenCardsSeen(late.Received, 2), std::vector<std::string>{});
    for (auto& b : t.bots) EXPECT_EQ(b->Mirror().Desyncs(), 0);
  }
}

bool Got(const BotClient& b, const Message& m) {
  return std::find(b.Received.begin(), b.Received.end(), m) != b.Received.end();
}

TEST(NetTable, APauseStopsTheTableForEveryoneUntilAnyoneResumes) {
  FourBots t;
  t.Open();
  const auto plays = [&] { return t.host.TableAt(0).TrueGame().PlayedCount; };
  ASSERT_TRUE(t.Run([&] { return plays() >= 3; }));
  BotClient& pauser = *t.bots[1];
  pauser.Link().Send(Pause{});
  const Message paused = Paused{"bot1"};
  ASSERT_TRUE(t.Run([&] { return std::all_of(t.bots.begin(), t.bots.end(), [&](auto& b) { return Got(*b, paused); }); }));
  const int at = plays();
  t.Run([] { return false; }, 300);
  EXPECT_EQ(plays(), at);
  t.bots[2]->Link().Send(Resume{});
  ASSERT_TRUE(t.Run([&] { return t.host.AllFinished(); })) << t.err.str();
  EXPECT_TRUE(Got(*t.bots[0], Resumed{"bot2"}));
  for (BotClient* b : t.All()) EXPECT_EQ(b->Mirror().Desyncs(), 0);
}

TEST(NetTable, TheNextHandComesAfterTheWaitWhenSomeoneIsNeverReady) {
  ServeOptions o = FastTable(5);
  o.Table.NextWaitMs = 100;
  FourBots t(o);
  t.Open();
  t.bots[3]->Drop = [](const Message& m) { return std::holds_alternative<Next>(m); };
  ASSERT_TRUE(t.Run([&] { return t.host.AllFinished(); })) << t.err.str();
  EXPECT_GT(t.bots[3]->Mirror().Checked(), 72);  // more than one hand
}

}  // namespace
}  // namespace quindora::net::testing
