// The computer players' move choice: every hand card tried against the table, the best scored play taken.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "rules/game_state.h"

namespace quindora::VELMO_AI {

inline constexpr int kMaxChoices = 21;  // capture choices kept per hand card; later ones are dropped
inline constexpr int kMaxHand = 13;     // hand cards looked at per decision

// One way to play a hand card: the table cards it takes (none: the card is only laid down).
struct CaptureChoice {
  std::array<std::int16_t, 36> Cards{};  // TableCards indexes, ascending; Size of them are used
  bool IsSafe = false;                   // afterwards no single card can sweep the table
  bool AceTakesAll = false;              // the aces-mode ace takes every table card
  int Size = 0;                          // table cards taken
  int Bonus = 0;                         // sevens of coins taken, plus 1 for a sweep
  int PrimeSum = 0;                      // primes of the taken cards and of the played card
  float Score = 0;
};

// Everything the decision works out for one hand card.
struct CandidateEval {
  std::array<CaptureChoice, kMaxChoices> Choices{};
  int ChoiceCount = 0;
  int IsSevenOfCoins = 0;
  int KnownCount = 0;  // cards of this value already on the table this hand or in the own hand
  int Value = 0;
  double Keep = 0;  // how gladly the card is laid down without a capture
};

// Chooses the card for `seat` (any seat 0..3 with cards in hand) at the level of the seat's side: returns
// its position among the seat's occupied hand places and leaves the chosen capture in CaptureList,
// CaptureCount and AceTakesAll.
int ChooseMove(Game& g, int seat);

// ChooseMove spread over frames, for the frame loop: the normal level answers at once; the stronger
// level works a share of its samples per call and answers nothing until its choice is made.
std::optional<int> ChooseMoveStep(Game& g, int seat);

// The level of the side that `seat` plays for.
AiLevel LevelOf(const Game& g, int seat);

// Scores every choice of every hand card against the current table; returns the index in `hand` of the
// first best choice and copies that choice into CaptureList, CaptureCount and AceTakesAll.
int Decide(Game& g, std::span<const int> hand);
// Decide working in the caller's candidate space, for callers that decide many times in a row (the
// stronger level's play-outs): what it holds on entry does not matter.
int Decide(Game& g, std::span<const int> hand, CandidateEval& c);

// Fills the candidate for hand card `i`: its value, what is known of its value, its capture choices and
// whether each leaves a safe table.
void EvaluateCard(const Game& g, std::span<const int> hand, int i, CandidateEval& c);
// The choices of one card against the table: the ace's take-all, else the single matches, else the
// sums of four, three and two cards; a lay-down when nothing is taken.
void ListCaptures(const Game& g, int code, CandidateEval& c);
void AddPrimeAndSweep(const Game& g, int code, CandidateEval& c);
// Scores the candidate's choices and works out its Keep: the whole evaluation of one hand card.
void ScoreChoices(const Game& g, int code, CandidateEval& c);

// The table as it would be after the choice: codes of the cards not taken, in order, then the played
// card when it is only laid down. Returns how many codes were written.
int RemainingTable(const Game& g, const CaptureChoice& choice, int code, std::array<int, 37>& out);
bool TableIsSafe(const Game& g, std::span<const int> table);
int SumOfValues(std::span<const int> codes);
int KnownOfValue(const Game& g, std::span<const int> hand, int value);
bool IsSevenOfCoins(int code);
bool IsCoins(int code);
int CoinsTaken(const Game& g, const CaptureChoice& choice);
// The card with this picture name lies in a captured pile or on the table.
bool CardIsOut(const Game& g, std::string_view file);
// CardIsOut for the seven of coins, the one card the choice asks about.
bool SevenOfCoinsIsOut(const Game& g);

}  // namespace quindora::VELMO_AI
