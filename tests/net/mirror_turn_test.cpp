// A client's own play waits for the table's word: the mirror plays its seat's turn only once a TURN has
// named the seat, so a play the table made for the seat while its client was away is never played twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "game/simulator.h"
#include "net/table_mirror.h"

namespace quindora::net {
namespace {

// Runs the mirror's frames on a virtual clock until it has something to send, or for `frames` frames.
std::vector<Message> RunFrames(TableMirror& mirror, SimServices& services, int frames) {
  std::vector<Message> sent;
  for (int i = 0; i < frames && sent.empty(); ++i) {
    services.now += 16;
    GameMain::InputSnapshot input;
    mirror.Frame(services, input);
    sent = mirror.TakeOutgoing();
  }
  return sent;
}

bool HasPlay(const std::vector<Message>& sent) {
  return std::any_of(sent.begin(), sent.end(), [](const Message& m) { return std::holds_alternative<Play>(m); });
}

MirrorOptions BotOptions() {
  MirrorOptions options;
  options.Bot = true;
  return options;
}

// Seated at seat 1, which plays first in the hand just dealt.
void SeatAndDeal(TableMirror& mirror) {
  Welcome welcome;
  welcome.Seat = 1;
  mirror.Receive(welcome);
  Deal deal;
  deal.HandNo = 1;
  deal.FirstSeat = 1;
  deal.Round = 1;
  deal.Cards = {0, 5, 10};
  deal.Table = {1, 6, 11, 17};
  deal.Stock = 24;
  mirror.Receive(deal);
}

TEST(TableMirrorTurn, ABotPlaysItsTurnOnlyOnceTheTableNamesIt) {
  std::ostringstream err;
  SimServices services(5, err);
  TableMirror mirror(BotOptions());
  SeatAndDeal(mirror);
  // Dealt, and the turn open on the picture, but the table has named no seat yet (or another one).
  EXPECT_FALSE(HasPlay(RunFrames(mirror, services, 3000)));
  mirror.Receive(Turn{2});
  EXPECT_FALSE(HasPlay(RunFrames(mirror, services, 300)));
  mirror.Receive(Turn{1});
  EXPECT_TRUE(HasPlay(RunFrames(mirror, services, 3000)));
}

// The table played this seat's turn for it (its time ran out) while the local game was playing the same
// card: the table's play is that turn's, in step. It is neither sent nor kept for the seat's next turn.
TEST(TableMirrorTurn, TheTablesPlayOfATurnAlreadyUnderWayIsThatTurns) {
  std::ostringstream err;
  SimServices services(5, err);
  TableMirror mirror(BotOptions());
  SeatAndDeal(mirror);
  mirror.Receive(Turn{1});
  // Frame by frame until this seat's card is on its way to the table, before its play is sent.
  const Game& g = mirror.LocalGame();
  int flying = -1;
  for (int i = 0; i < 5000 && flying < 0; ++i) {
    services.now += 16;
    GameMain::InputSnapshot input;
    mirror.Frame(services, input);
    ASSERT_TRUE(mirror.TakeOutgoing().empty());
    for (int h = 0; h < g.HandCount[0]; ++h) {
      if (g.HandCards[0][h].Moving) flying = g.HandCards[0][h].Code;
    }
  }
  ASSERT_GE(flying, 0) << "the seat's card left its hand";
  Played forced;
  forced.Seat = 1;
  forced.Card = flying;
  forced.PlayNo = 1;
  mirror.Receive(forced);
  EXPECT_FALSE(HasPlay(RunFrames(mirror, services, 3000))) << "the table has this play already";
  EXPECT_FALSE(g.Outside.HasPlay[0]) << "nothing waits for the seat's next turn";
  EXPECT_EQ(g.PlayedCount, 1);
}

}  // namespace
}  // namespace quindora::net
