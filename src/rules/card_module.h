// The card rules: card tables, stock, table places, captures, sweeps, hand scoring and match end.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "rules/game_state.h"
#include "rules/services.h"

namespace quindora::Card_Module {

// The number tables behind CardValue, CardPrime, CardSuit and InPack, built at compile time from the
// cards' picture names. They live in the header so that the computer players' inner loops (a play-out
// asks them thousands of times) read them without a call.
namespace card_tables {

inline constexpr int kCodeCount = 52;  // codes 0..51 name a card; the tables run a little past them
inline constexpr int kTableEntries = 55;

inline constexpr std::array<std::string_view, 13> kRankText = {"A", "2", "3",  "4", "5", "6", "7",
                                                               "8", "9", "10", "J", "Q", "K"};
inline constexpr std::array<char, 4> kSuitLetter = {'C', 'D', 'H', 'S'};

// Capture value and prime points follow from the first character of the picture name.
struct ValuePrime {
  int Value;
  int Prime;
};
constexpr ValuePrime ByFirstCharacter(char c) {
  switch (c) {
    case 'A':
      return {1, 16};
    case '2':
      return {2, 12};
    case '3':
      return {3, 13};
    case '4':
      return {4, 14};
    case '5':
      return {5, 15};
    case '6':
      return {6, 18};
    case '7':
      return {7, 21};
    case 'J':
      return {8, 10};
    case 'Q':
      return {9, 10};
    case 'K':
      return {10, 10};
    default:
      return {15, 0};  // eights, nines and tens: not in the pack
  }
}

// The suit number of the scoring tables differs from the suit order inside a code.
constexpr int SuitNumber(char letter) {
  switch (letter) {
    case 'H':
      return 1;
    case 'S':
      return 2;
    case 'D':
      return 3;
    default:
      return 0;
  }
}

struct NumberTables {
  std::array<int, kTableEntries> Value{};
  std::array<int, kTableEntries> Prime{};
  std::array<int, kTableEntries> Suit{};
};

constexpr NumberTables BuildNumberTables() {
  NumberTables t;
  for (int code = 0; code < kCodeCount; ++code) {
    const std::string_view rank = kRankText[code / 4];
    const ValuePrime vp = ByFirstCharacter(rank[0]);
    t.Value[code] = vp.Value;
    t.Prime[code] = vp.Prime;
    t.Suit[code] = SuitNumber(kSuitLetter[code % 4]);
  }
  return t;
}
inline constexpr NumberTables kNumbers = BuildNumberTables();

constexpr bool InTable(int code) { return code >= 0 && code < kTableEntries; }

}  // namespace card_tables

// Card tables, indexed by card code. CardFile is "" for codes 52..55; CardValue is 15 for
// eights, nines and tens (not in the pack) and 0 for codes 52..54. Codes outside the tables give 0 / "".
const std::string& CardFile(int code);
inline int CardValue(int code) { return card_tables::InTable(code) ? card_tables::kNumbers.Value[code] : 0; }
inline int CardPrime(int code) { return card_tables::InTable(code) ? card_tables::kNumbers.Prime[code] : 0; }
// C 0, H 1, S 2, D 3
inline int CardSuit(int code) { return card_tables::InTable(code) ? card_tables::kNumbers.Suit[code] : 0; }
// One of the 40 codes that are played.
inline bool InPack(int code) {
  return code >= 0 && code < card_tables::kCodeCount && card_tables::kNumbers.Value[code] != 15;
}

inline constexpr int kSevenOfCoins = 25;  // "7D"
inline constexpr int kCoinsSuit = 3;      // CardSuit of the coins (diamonds)

// Stock, seats and table places.
// Shuffle shows "Error in Shuffle" for every stock place a broken generator left empty, then fills
// those places with the missing codes so the stock is always the whole pack.
void Shuffle(Game& g, Services& s);
int FirstSeat(Game& g, Services& s);
void ResetHand(Game& g);
void InitTableLayout(Game& g);
int FindFreeSlot(const Game& g);
void NoteCardSeen(Game& g, int code);
void InitTargetScore(Game& g);

// Captures and sweeps. The played card is the last table entry; the others are the candidates.
int CanCapture(const Game& g);
bool SingleMatchExists(const Game& g);
bool SelectionIsLegal(const Game& g);
// The selected candidates: how many, and the sum of their values.
struct SelectionTotals {
  int Count = 0;
  int Sum = 0;
};
SelectionTotals SelectedTotals(const Game& g);
bool ConcludeUserCapture(Game& g);
int ConcludeSeatCapture(Game& g);
void CheckCapture(Game& g);
void StartTurn(Game& g);
void AwardRemainders(Game& g);
// After a gathering: drops every Taken entry, packs the rest to the front in their order, sets
// TableCount and TableCodeCount, rebuilds TableCodes, frees the leaving cards' places and marks
// the remaining cards' places Used. The caller runs ScoreHand next.
void PackTable(Game& g);

// Scoring and match end. ScoreHand is CountSweeps (a side whose sweep flag is set counts one more
// sweep) and then ScorePiles (every point of both sides from their piles and their sweeps).
void ScoreHand(Game& g);
void CountSweeps(Game& g);
void ScorePiles(Game& g);
void EndHand(Game& g, Services& s);
// The match part of a new deal: a decided match starts afresh, a tied one keeps its scores
// but starts a new page of hand rows.
void PrepareMatchForDeal(Game& g);

}  // namespace quindora::Card_Module
