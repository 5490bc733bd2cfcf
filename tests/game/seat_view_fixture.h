// Positions from real hands for the stronger levels' tests, the same game dealt again where one seat cannot
// tell, and a seat's choice at a level.
#pragma once

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "engine_fixture.h"
#include "game/seat0_players.h"
#include "game/velmo_ai.h"

namespace quindora::testing {

// The position before every play of a few hands of four normal computer seats, with the seat to play in
// CurrentSeat.
inline std::vector<Game> Positions(bool acesMode, int hands, std::uint64_t seed) {
  Game g;
  FakeServices s(seed);
  g.AcesMode = acesMode;
  ComputeTableLayout(g.Layout, "Royal", "800x600", false);
  Card_Module::InitTargetScore(g);
  GM::StartHand(g, s);
  GM::ComputerSeat0 seat0;
  std::vector<Game> positions;
  int lastPlayed = -1;
  for (int done = 0; done < hands;) {
    if (g.GameState == GM::Phase::NormalPlay && !GM::AnyCardMoving(g) && g.PlayedCount != lastPlayed) {
      lastPlayed = g.PlayedCount;
      Game next = g;
      next.CurrentSeat = g.HumanAwaited ? 0 : (g.CurrentSeat + 1) % 4;
      positions.push_back(next);
    }
    GM::InputSnapshot in;
    if (g.GameState == GM::Phase::EndOfMatch) {
      in.MouseButton[GM::kLeftButton] = true;
      ++done;
      lastPlayed = -1;
    } else {
      seat0.Act(g, in);
    }
    GM::RunFrame(g, s, in);
    s.Now += kFrameMs;
    if (g.GameState == GM::Phase::Paused) s.Now = std::max(s.Now, g.PauseStart + g.PauseLength + 1);
  }
  return positions;
}

inline std::vector<Game> MixedPositions() {
  std::vector<Game> all = Positions(true, 2, 3);
  const std::vector<Game> velmo = Positions(false, 2, 4);
  all.insert(all.end(), velmo.begin(), velmo.end());
  return all;
}

// The same game as far as `seat` can tell: the cards it has not seen are dealt again at random among the
// other hands (keeping their sizes) and the stock, pictures and codes alike, and the record of the deal
// (the stock order and its card records, the dealt part before DeckPos included) tells the new story: a
// player that read the record would find each hidden card where the look-alike game holds it, and so
// choose differently in the two games.
inline Game UnseenDealtAgain(const Game& g, int seat, std::uint64_t seed) {
  Game h = g;
  std::vector<int> hidden;
  for (int s = 0; s < 4; ++s) {
    if (s != seat)
      hidden.insert(hidden.end(), g.HandCodes[s].begin(), g.HandCodes[s].begin() + g.HandCount[s]);
  }
  for (int i = g.DeckPos; i < kPackSize; ++i) hidden.push_back(g.DeckCards[i].Code);
  std::vector<int> dealtAgain = hidden;
  std::mt19937_64 engine(seed);
  std::shuffle(dealtAgain.begin(), dealtAgain.end(), engine);
  // Each hidden card's place now holds the card dealt again into it.
  std::map<int, int> replaced;
  for (std::size_t k = 0; k < hidden.size(); ++k) replaced[hidden[k]] = dealtAgain[k];
  const auto now = [&](int code) {
    const auto it = replaced.find(code);
    return it == replaced.end() ? code : it->second;
  };
  for (int s = 0; s < 4; ++s) {
    if (s == seat) continue;
    int k = 0;
    for (CardRecord& c : h.HandCards[s]) {
      if (!c.Visible) continue;
      c.Code = now(c.Code);
      h.HandCodes[s][k++] = c.Code;
    }
  }
  for (CardRecord& c : h.DeckCards) c.Code = now(c.Code);
  for (int& code : h.DeckOrder) code = now(code);
  return h;
}

// Whether the deal record of `g` agrees with its hands: every card in a hand is among the cards dealt
// from the stock so far.
inline bool RecordDealsTheHands(const Game& g) {
  const std::set<int> dealt(g.DeckOrder.begin(), g.DeckOrder.begin() + g.DeckPos);
  for (int s = 0; s < 4; ++s) {
    for (int k = 0; k < g.HandCount[s]; ++k) {
      if (!dealt.contains(g.HandCodes[s][k])) return false;
    }
  }
  return true;
}

struct Played {
  int card;
  std::vector<int> capture;
  bool aceTakesAll;
  bool operator==(const Played&) const = default;
};

// The card and capture `seat` plays with every computer seat at `level`.
inline Played ChoiceIn(Game g, int seat, AiLevel level, std::uint64_t aiSeed) {
  g.SideLevel = {level, level};
  g.AiSeed = aiSeed;
  const int k = VELMO_AI::ChooseMove(g, seat);
  return {
      g.HandCodes[seat][k], {g.CaptureList.begin(), g.CaptureList.begin() + g.CaptureCount}, g.AceTakesAll};
}

inline Played StrongChoiceIn(const Game& g, int seat, std::uint64_t aiSeed) {
  return ChoiceIn(g, seat, AiLevel::Strong, aiSeed);
}

}  // namespace quindora::testing
