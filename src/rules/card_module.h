// The card rules: card tables, stock, table places, captures, sweeps, hand scoring and match end.
#pragma once

#include <string>

#include "rules/game_state.h"
#include "rules/services.h"

namespace quindora::Card_Module {

// Card tables, indexed by card code. CardFile is "" for codes 52..55; CardValue is 15 for
// eights, nines and tens (not in the pack) and 0 for codes 52..54. Codes outside the tables give 0 / "".
const std::string& CardFile(int code);
int CardValue(int code);
int CardPrime(int code);
int CardSuit(int code);  // C 0, H 1, S 2, D 3
bool InPack(int code);   // one of the 40 codes that are played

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

// Scoring and match end.
void ScoreHand(Game& g);
void EndHand(Game& g, Services& s);
// The match part of a new deal: a decided match starts afresh, a tied one keeps its scores
// but starts a new page of hand rows.
void PrepareMatchForDeal(Game& g);

}  // namespace quindora::Card_Module
