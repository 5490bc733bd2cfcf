// The card rules: card tables, stock, table places, captures, sweeps, hand scoring and match end.
#pragma once

#include <string>

#include "rules/game_state.h"
#include "rules/services.h"

namespace quindora::Card_Module {

// Card tables, indexed by card code. CardFile is "" for codes 52..55; CardValue is 15 for
// eights, nines and tens (not in the pack) and 0 for codes 52..54.
const std::string& CardFile(int code);
int CardValue(int code);
int CardPrime(int code);
int CardSuit(int code);  // C 0, H 1, S 2, D 3
bool InPack(int code);   // one of the 40 codes that are played

// Stock, seats and table places.
void Shuffle(Game& g, Services& s);
int FirstSeat(Game& g, Services& s);
void ResetHand(Game& g);
void InitTableLayout(Game& g);
int FindFreeSlot(Game& g);
void NoteCardSeen(Game& g, int code);
void InitTargetScore(Game& g);

// Captures and sweeps.
int CanCapture(const Game& g);
bool SingleMatchExists(const Game& g);
bool SelectionIsLegal(const Game& g);
bool ConcludeUserCapture(Game& g);
int ConcludeSeatCapture(Game& g);
void CheckCapture(Game& g);
void StartTurn(Game& g);
void AwardRemainders(Game& g);
// Packs the remaining table cards to the front after a gathering and rebuilds TableCodes.
void PackTable(Game& g);

// Scoring and match end.
void ScoreHand(Game& g);
void EndHand(Game& g, Services& s);

}  // namespace quindora::Card_Module
