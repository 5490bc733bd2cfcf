// The expert computer level: a tree of the plays of every seat whose choice is not known (a normal computer
// seat plays its own known choice), grown over deals of the unseen cards and played out to the hand's end,
// each deal drawn by how likely it made the other seats' plays this round.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "game/strong_ai.h"

namespace quindora::VELMO_AI {

// The expert's size. Its samples are set by the work a choice may take, counted in cards the normal
// evaluation weighs: a sample plays the hand out to its end and weighs the round's plays for each deal it
// draws, so early choices get fewer samples than the last cards of a hand.
struct ExpertBudget {
  int Work = 80000;        // cards weighed per choice
  int StepWork = 12000;    // cards weighed per frame
  int MinSamples = 48;
  int MaxSamples = 1200;
  int MaxTreeSamples = 6000;
  int Candidates = 8;      // deals drawn per sample; one of them is played, drawn by its likelihood
  float Temperature = 120;  // how freely a seat that is not the normal player strays from its best score
  bool Tree = true;         // a tree of plays over the samples, instead of one play-out per pair
  float Explore = 4.0f;     // how far the tree tries moves that have done worse so far, in points
};

// How much less likely than a fitting deal a deal is in which a normal seat would not have made its play
// (it would not, so the deal could not be; the weight never drops to nothing, so that a round whose
// plays no deal explains still leaves deals to play).
inline constexpr float kImpossiblePlay = -9.0f;  // natural logarithm of the weight

// The search over a view. The view is copied in: nothing else of the game is within its reach.
class ExpertSearch {
 public:
  ExpertSearch(const SeatView& view, std::uint64_t seed, const ExpertBudget& budget = {});

  int PairCount() const { return strong_.PairCount(); }
  // The samples this choice plays, and how many of them one frame works through.
  int Samples() const { return samples_; }
  int SamplesPerStep() const { return samplesPerStep_; }
  // Plays samples [from, to) after every pair, adding each result into totals[pair].
  void RunSamples(int from, int to, std::span<float> totals) const;
  StrongChoice Best(std::span<const float> totals) const { return strong_.Best(totals); }
  // The tree's way: each sample of [from, to) goes down the tree of plays as far as the tree reaches,
  // choosing each seat's move by how it did for that seat so far, adds one move, plays the rest out
  // with the normal player's choices and counts the result along its path.
  void GrowTree(int from, int to, std::vector<SearchNode>& tree) const;
  // The own move the tree tried most often.
  StrongChoice BestOfTree(const std::vector<SearchNode>& tree) const;
  bool UsesTree() const { return budget_.Tree; }

  // The natural logarithm of how likely the other seats were to make this round's plays, had the unseen
  // cards lain as in `cards` (a deal in the order of StrongSearch::Shuffled); up to a constant.
  float LogLikelihood(const std::array<int, kPackSize>& cards, Game& scratch, CandidateEval& eval) const;

 private:
  // A seat the tree does not search: a normal computer seat, which plays its known choice.
  bool FollowsNormalPlay(int seat) const;
  // The deal of sample `sample`: a few deals drawn, one of them kept by its likelihood.
  std::array<int, kPackSize> Drawn(int sample, Game& scratch, CandidateEval& eval) const;
  // The log-likelihood that a seat with `hand` played its last card onto the table of `note`.
  float PlayLikelihood(int seat, const PlayNote& note, std::span<const int> hand, Game& scratch,
                       CandidateEval& eval) const;

  SeatView view_;
  StrongSearch strong_;
  ExpertBudget budget_;
  std::uint64_t seed_;
  std::array<int, 4> handStart_{};  // where each other seat's hand starts in a deal's order of cards
  bool anyToRead_ = false;          // another seat played this round
  int samples_ = 0;
  int samplesPerStep_ = 1;
};

// The whole expert choice at once, from the view and a seed.
StrongChoice ChooseExpert(const SeatView& view, std::uint64_t seed, const ExpertBudget& budget = {});

// The seed of one expert choice: the game's AI seed mixed with what the seat sees.
std::uint64_t ExpertSeed(std::uint64_t aiSeed, const SeatView& view);

// One frame's work on the expert choice of `seat` (kept in g.Thinking between frames), as StrongStep.
std::optional<int> ExpertStep(Game& g, int seat, const ExpertBudget& budget = {});

}  // namespace quindora::VELMO_AI
