// Tests of the expert level: the round's plays it reads are noted as the table saw them, a normal seat's
// play rules out the deals it could not have come from while other seats' plays only weigh them, and its
// choice depends only on what its seat sees, whatever the frames it is spread over.
#include "game/expert_ai.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "seat_view_fixture.h"

namespace quindora::testing {
namespace {

using VELMO_AI::CandidateEval;
using VELMO_AI::ExpertBudget;
using VELMO_AI::ExpertSearch;
using VELMO_AI::SeatView;

// The hidden cards of `g` as `seat` would deal them in a sample: the other hands in seat order, then the
// stock.
std::array<int, kPackSize> TrueDeal(const Game& g, int seat) {
  std::array<int, kPackSize> cards{};
  int n = 0;
  for (int s = 0; s < 4; ++s) {
    if (s == seat) continue;
    for (int k = 0; k < g.HandCount[s]; ++k) cards[n++] = g.HandCodes[s][k];
  }
  for (int i = g.DeckPos; i < kPackSize; ++i) cards[n++] = g.DeckOrder[i];
  return cards;
}

TEST(ExpertAi, TheRoundsPlaysAreNotedAsEverySeatSawThem) {
  int notes = 0;
  for (const Game& g : Positions(true, 2, 6)) {
    const int seat = g.CurrentSeat;
    const SeatView v = VELMO_AI::ViewOf(g, seat);
    SCOPED_TRACE("played " + std::to_string(g.PlayedCount));
    ASSERT_EQ(v.RoundPlayCount, g.PlayedCount % kPlaysPerRound);
    for (int k = 0; k < v.RoundPlayCount; ++k) {
      const PlayNote& n = v.RoundPlays[k];
      // Seats play in turn, and the seat to play now follows the last note.
      const int next = k + 1 < v.RoundPlayCount ? v.RoundPlays[k + 1].Seat : seat;
      EXPECT_EQ((n.Seat + 1) % 4, next) << "note " << k;
      // The table is the one the card was played onto: the card is not on it, and it held one card more
      // than the table of the note before, unless that play captured.
      EXPECT_EQ(std::count(n.Table.begin(), n.Table.begin() + n.TableCount, n.Code), 0);
      for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(std::count(g.HandCodes[s].begin(), g.HandCodes[s].begin() + g.HandCount[s], n.Code), 0)
            << "a played card is still in a hand";
      }
      ++notes;
    }
    // Four normal seats played the round: with the hidden cards where they really are, no play is unlikely.
    ExpertSearch search(v, 1);
    Game scratch;
    CandidateEval eval;
    EXPECT_EQ(search.LogLikelihood(TrueDeal(g, seat), scratch, eval), 0.0f);
  }
  EXPECT_GT(notes, 200);
}

// ---- How likely a deal makes a play ----

// The table held a 5; seat 1 laid down a king (it leaves the table safe: no card sums to 15). Seat 0
// weighs two deals of seat 1's two cards left: with a 5 it would have swept the table instead. To the
// one-move evaluation the king then scores about 223 points below the five's sweep, so a seat that is only
// weighed made that play with a log-likelihood of about -223 / 120 - log(1 + ...) = -2.0 at the
// temperature of 120; the bounds leave out a temperature doubled (-1.30), one left out of the softmax's
// sum (-1.86) and one left out altogether (-223).
struct LikelihoodCase {
  const char* name;
  AiLevel level;  // seat 1's side
  bool person;
  bool heldTheFive;
  float low, high;  // the log-likelihood lies in [low, high]
};

void PrintTo(const LikelihoodCase& c, std::ostream* os) { *os << c.name; }

class LikelihoodTest : public ::testing::TestWithParam<LikelihoodCase> {};

TEST_P(LikelihoodTest, ANormalSeatsPlayRulesOutDealsAndAnyOtherOnlyWeighsThem) {
  const LikelihoodCase& c = GetParam();
  SeatView v;
  v.Seat = 0;
  v.AcesMode = true;
  v.HandCount = 2;
  v.Hand = {Code("2C"), Code("3C")};
  v.HandSizes = {2, 2, 3, 3};
  v.StockCount = 24;
  v.TableCount = 2;
  v.Table = {Code("5S"), Code("KS")};
  v.ValueSeen[5] = 1;
  v.ValueSeen[10] = 1;
  v.PlayedCount = 1;
  v.RoundPlayCount = 1;
  PlayNote& n = v.RoundPlays[0];
  n.Seat = 1;
  n.Code = static_cast<std::int8_t>(Code("KS"));
  n.TableCount = 1;
  n.Table[0] = static_cast<std::int8_t>(Code("5S"));
  n.ValueSeen[5] = 1;
  v.SeatLevel = {AiLevel::Expert, c.level, AiLevel::Expert, c.level};
  v.SeatIsPerson[1] = c.person;
  ExpertSearch search(v, 1, ExpertBudget{.Temperature = 120});
  // Seat 1's hand comes first in a deal; the rest of the cards do not matter here.
  std::array<int, kPackSize> deal{};
  deal.fill(Code("AC"));
  deal[0] = c.heldTheFive ? Code("5H") : Code("4H");
  deal[1] = Code("3H");
  Game scratch;
  CandidateEval eval;
  const float log = search.LogLikelihood(deal, scratch, eval);
  EXPECT_GE(log, c.low);
  EXPECT_LE(log, c.high);
}

constexpr float kImpossible = VELMO_AI::kImpossiblePlay;

INSTANTIATE_TEST_SUITE_P(
    Seats, LikelihoodTest,
    ::testing::Values(LikelihoodCase{"NormalFitting", AiLevel::Normal, false, false, 0.0f, 0.0f},
                      LikelihoodCase{"NormalWouldHaveSwept", AiLevel::Normal, false, true, kImpossible, kImpossible},
                      LikelihoodCase{"StrongFitting", AiLevel::Strong, false, false, -0.1f, 0.0f},
                      LikelihoodCase{"StrongWouldHaveSwept", AiLevel::Strong, false, true, -2.1f, -1.9f},
                      LikelihoodCase{"ExpertWouldHaveSwept", AiLevel::Expert, false, true, -2.1f, -1.9f},
                      LikelihoodCase{"PersonWouldHaveSwept", AiLevel::Normal, true, true, -2.1f, -1.9f}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The choice ----

// The choice of `seat` with its side expert and the other side normal, as the positions were played.
Played ExpertChoiceIn(Game g, int seat, std::uint64_t aiSeed) {
  const int side = seat == 1 || seat == 3 ? 1 : 0;
  g.SideLevel[side] = AiLevel::Expert;
  g.SideLevel[1 - side] = AiLevel::Normal;
  g.AiSeed = aiSeed;
  const int k = VELMO_AI::ChooseMove(g, seat);
  return {
      g.HandCodes[seat][k], {g.CaptureList.begin(), g.CaptureList.begin() + g.CaptureCount}, g.AceTakesAll};
}

TEST(ExpertAi, ChoosesAlikeInGamesThatLookAlikeToItsSeat) {
  std::vector<Game> positions = Positions(true, 1, 13);
  const std::vector<Game> velmo = Positions(false, 1, 14);
  positions.insert(positions.end(), velmo.begin(), velmo.end());
  int otherwiseDifferent = 0;
  for (const Game& g : positions) {
    const int seat = g.CurrentSeat;
    const Game h = UnseenDealtAgain(g, seat, 200 + g.PlayedCount);
    ASSERT_EQ(VELMO_AI::ViewOf(g, seat), VELMO_AI::ViewOf(h, seat));
    if (g.HandCodes != h.HandCodes || g.DeckOrder != h.DeckOrder) ++otherwiseDifferent;
    SCOPED_TRACE("played " + std::to_string(g.PlayedCount) + ", seat " + std::to_string(seat));
    EXPECT_EQ(ExpertChoiceIn(g, seat, 21), ExpertChoiceIn(h, seat, 21));
  }
  EXPECT_GT(otherwiseDifferent, 50) << "the unseen cards were hardly moved";
}

TEST(ExpertAi, FramesShareTheWorkAndDoNotChangeTheChoice) {
  int spread = 0;
  for (const Game& position : Positions(false, 1, 8)) {
    const int seat = position.CurrentSeat;
    Game g = position;
    g.SideLevel = {AiLevel::Expert, AiLevel::Expert};
    g.AiSeed = 5;
    const SeatView view = VELMO_AI::ViewOf(g, seat);
    const auto atOnce = VELMO_AI::ChooseExpert(view, VELMO_AI::ExpertSeed(g.AiSeed, view));
    const ExpertSearch search(view, 0);
    int frames = 1;
    std::optional<int> k;
    while (!(k = VELMO_AI::ExpertStep(g, seat))) {
      EXPECT_LE(g.Thinking.SamplesDone, frames * search.SamplesPerStep());
      ASSERT_LT(++frames, 1000);
    }
    SCOPED_TRACE("played " + std::to_string(position.PlayedCount));
    EXPECT_EQ(*k, atOnce.Card);
    EXPECT_EQ(g.CaptureCount, atOnce.Capture.Size);
    EXPECT_FALSE(g.Thinking.Active);
    if (search.PairCount() > 1) {
      EXPECT_EQ(frames, (search.Samples() + search.SamplesPerStep() - 1) / search.SamplesPerStep());
    }
    spread += frames > 1;
  }
  EXPECT_GT(spread, 5) << "hardly a choice was spread over frames";
}

// The tree searches the moves of the seats whose choice is not known (its own, a stronger or expert seat's,
// a person's); a normal computer seat plays in every sample the move its hand in that sample gives, as it
// would at the table, instead of being searched as if it looked for its side's best.
TEST(ExpertAi, TheTreeSearchesOnlySeatsWhoseChoiceIsNotKnown) {
  struct Case {
    const char* Name;
    AiLevel Others;
    bool OthersArePeople;
    bool OthersInTree;
  };
  for (const Case& c : {Case{"normal seats", AiLevel::Normal, false, false},
                        Case{"stronger seats", AiLevel::Strong, false, true},
                        Case{"people at normal seats", AiLevel::Normal, true, true}}) {
    SCOPED_TRACE(c.Name);
    int treesGrown = 0;
    for (const Game& g : Positions(true, 1, 17)) {
      const int seat = g.CurrentSeat;
      SeatView view = VELMO_AI::ViewOf(g, seat);
      for (int s = 0; s < 4; ++s) {
        if (s == seat) continue;
        view.SeatLevel[s] = c.Others;
        view.SeatIsPerson[s] = c.OthersArePeople;
      }
      const ExpertSearch search(view, 9);
      if (search.PairCount() <= 1 || g.PlayedCount > 24) continue;  // some later seat still plays
      std::vector<SearchNode> tree;
      search.GrowTree(0, 200, tree);
      ++treesGrown;
      const bool othersInTree = std::any_of(tree.begin() + 1, tree.end(),
                                            [&](const auto& n) { return n.Seat != seat; });
      EXPECT_EQ(othersInTree, c.OthersInTree) << "played " << g.PlayedCount;
    }
    EXPECT_GT(treesGrown, 5);
  }
}

// A normal seat's play that hardly a deal explains (it laid down a two it knew the least about, onto a
// table it left unsafe) still leaves deals to play, and the expert plays its best card: the seven of clubs
// takes the five and the two, the whole table, a sweep worth a point whatever the hidden cards are, where
// the six would take nothing and leave 13 in three cards for the next seat.
TEST(ExpertAi, APlayNoDealExplainsLeavesItDealsToPlay) {
  SeatView v;
  v.Seat = 0;
  v.AcesMode = false;
  v.HandCount = 2;
  v.Hand = {Code("7C"), Code("6C")};
  v.HandSizes = {2, 2, 3, 3};
  v.StockCount = 24;
  v.TableCount = 2;
  v.Table = {Code("5S"), Code("2H")};
  v.PlayedCount = 1;
  v.RoundPlayCount = 1;
  PlayNote& n = v.RoundPlays[0];
  n.Seat = 1;
  n.Code = static_cast<std::int8_t>(Code("2H"));
  n.TableCount = 1;
  n.Table[0] = static_cast<std::int8_t>(Code("5S"));
  n.ValueSeen = {0, 3, 0, 3, 3, 1};
  v.SeatLevel = {AiLevel::Expert, AiLevel::Normal, AiLevel::Expert, AiLevel::Normal};
  const ExpertBudget budget{.Work = 2000, .MinSamples = 8};
  ExpertSearch search(v, 3, budget);
  std::array<int, kPackSize> deal{};
  deal.fill(Code("AC"));
  deal[0] = Code("3D");
  deal[1] = Code("4C");
  Game scratch;
  CandidateEval eval;
  ASSERT_EQ(search.LogLikelihood(deal, scratch, eval), VELMO_AI::kImpossiblePlay);
  const auto choice = VELMO_AI::ChooseExpert(v, 3, budget);
  EXPECT_EQ(choice.Card, 0);
  EXPECT_EQ(choice.Capture.Size, 2) << "both table cards";
}

}  // namespace
}  // namespace quindora::testing
