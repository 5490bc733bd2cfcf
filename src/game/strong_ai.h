// The stronger computer level: deals of the cards a seat cannot see are sampled and played out to the end
// of the hand, and the (card, capture) pair with the best average result is played.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "game/velmo_ai.h"
#include "rules/game_state.h"

namespace quindora::VELMO_AI {

// Everything one seat can know at its turn, and all that the stronger level reads: its own hand, the
// table, the captured piles (every card in them was seen on the table), how many cards each hand and
// the stock hold, and the scores.
struct SeatView {
  int Seat = 0;
  bool AcesMode = false;
  std::array<int, kMaxHand> Hand{};  // in the order of the seat's hand places
  int HandCount = 0;
  std::array<int, 4> HandSizes{};  // cards in each seat's hand
  int StockCount = 0;
  std::array<int, 36> Table{};  // in the order of TableCards
  int TableCount = 0;
  std::array<int, kPackSize> WeCodes{};
  int WeCount = 0;
  std::array<int, kPackSize> TheyCodes{};
  int TheyCount = 0;
  std::array<int, 15> ValueSeen{};
  int PlayedCount = 0;
  int LastCapturer = 0;
  int WeSweeps = 0;
  int TheySweeps = 0;
  int MatchWe = 0;
  int MatchThey = 0;
  int TargetScore = 20;
  // The plays of the current deal round, which every seat saw, and how each seat chooses its cards.
  std::array<PlayNote, kPlaysPerRound> RoundPlays{};
  int RoundPlayCount = 0;
  std::array<AiLevel, 4> SeatLevel{};
  std::array<bool, 4> SeatIsPerson{};

  bool operator==(const SeatView&) const = default;
};

// What `seat` sees of the game now.
SeatView ViewOf(const Game& g, int seat);

// The search's size: playouts per pair, and how many of them one frame works through. Every sample is
// one deal of the unseen cards, played out once after each pair, so the pairs are compared on the same
// deals.
struct StrongBudget {
  int Samples = 96;
  int SamplesPerStep = 12;
};

// The work space of play-outs, kept by the caller across many of them.
struct PlayoutSpace {
  Game Play;              // each play-out's game: the view's game with the sample's deal laid in
  CandidateEval Scratch;  // the normal player's workspace, for every turn of every play-out
};

// The result of a finished search.
struct StrongChoice {
  int Card = 0;  // index in the view's hand
  CaptureChoice Capture;
};

// The search over a view, a few samples at a time. The view is copied in: nothing else of the game is
// within its reach.
class StrongSearch {
 public:
  StrongSearch(const SeatView& view, std::uint64_t seed);

  // The (card, capture) pairs weighed, in the normal player's order: hand cards in order, each with
  // its captures as the normal player lists them.
  int PairCount() const { return pairCount_; }
  // Plays samples [from, to) after every pair, adding each result into totals[pair].
  void RunSamples(int from, int to, std::span<float> totals) const;
  // The pair with the best total (the first of equal ones).
  StrongChoice Best(std::span<const float> totals) const;
  const StrongChoice& Pair(int p) const { return pairs_[p]; }

  // Sample `sample`'s deal: the unseen cards shuffled, in the order they go to the other hands (seats in
  // turn, the deciding seat left out) and then the stock.
  std::array<int, kPackSize> Shuffled(int sample) const;
  // Plays the deal out once after every pair, with the normal player's choice for every seat after the
  // first card, adding each result times `weight` into totals[pair].
  void PlayOuts(const std::array<int, kPackSize>& cards, std::span<float> totals, PlayoutSpace& space,
                float weight = 1.0f) const;
  int UnseenCount() const { return unseenCount_; }
  // Lays a shuffled deal into a copy of the view's game: the other hands in turn, then the stock.
  void Deal(Game& r, const std::array<int, kPackSize>& cards) const;
  // The view as a game, the other hands and the stock still empty.
  const Game& Base() const { return base_; }

 private:

  SeatView view_;
  std::uint64_t seed_;
  Game base_;  // the view as a game, other hands and stock still empty
  std::array<StrongChoice, AiThinking::kMaxPairs> pairs_{};
  int pairCount_ = 0;
  std::array<int, kPackSize> unseen_{};
  int unseenCount_ = 0;
};

// The whole stronger choice at once, from the view and a seed.
StrongChoice ChooseStrong(const SeatView& view, std::uint64_t seed, const StrongBudget& budget = {});

// The stronger players' seed in a run with this seed, so that a run is repeated exactly by its seed. It is
// not drawn from the game's generator, which goes on giving the same deals whatever the players think.
std::uint64_t AiSeedForRun(std::uint64_t runSeed);

// The seed of one choice: the game's AI seed mixed with what the seat sees.
std::uint64_t ChoiceSeed(std::uint64_t aiSeed, const SeatView& view);

// One frame's work on the stronger choice of `seat` (kept in g.Thinking between frames): the card's
// position in the seat's hand once chosen, with the capture in CaptureList, CaptureCount and
// AceTakesAll; nothing while it still thinks.
std::optional<int> StrongStep(Game& g, int seat, const StrongBudget& budget = {});

}  // namespace quindora::VELMO_AI
