// The game engine: the hand's phase machine, dealing, card flights and the user's turn.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "rules/game_state.h"
#include "rules/services.h"

namespace quindora::GameMain {

// The phases of a hand, compared and assigned as whole texts (GameState).
namespace Phase {
inline constexpr std::string_view DealingCards = "DEALING CARDS";
inline constexpr std::string_view Deal4 = "DEAL 4";
inline constexpr std::string_view NormalPlay = "NORMAL PLAY";
inline constexpr std::string_view Paused = "PAUSED";
inline constexpr std::string_view WeCardsGathering = "WE ARE GETTING CARDS - GOTHERING";
inline constexpr std::string_view TheyCardsGathering = "THEY ARE GETTING CARDS - GOTHERING";
inline constexpr std::string_view WeCards = "WE ARE GETTING CARDS";
inline constexpr std::string_view TheyCards = "THEY ARE GETTING CARDS";
inline constexpr std::string_view WeXeriGathering = "WE ARE GETTING XERI - GOTHERING";
inline constexpr std::string_view TheyXeriGathering = "THEY ARE GETTING XERI - GOTHERING";
inline constexpr std::string_view WeXeri = "WE ARE GETTING XERI";
inline constexpr std::string_view TheyXeri = "THEY ARE GETTING XERI";
inline constexpr std::string_view OurRemainders = "OUR REMAINDERS";
inline constexpr std::string_view TheirRemainders = "THEIR REMAINDERS";
inline constexpr std::string_view EndOfMatch = "END OF MATCH";
}  // namespace Phase

// The two timed waits of a hand, in milliseconds of the tick count.
inline constexpr std::uint64_t kPlayedCardPause = 700;
inline constexpr std::uint64_t kTableCardPause = 400;

// The side that takes cards: WE are seats 0 and 2, THEY seats 1 and 3.
enum class Side { We, They };

// True when the phase waits for the user to choose the cards of a capture.
bool IsUserChoicePhase(std::string_view state);

// ---- Card flights ----

// Starts a flight of MoveFrames frames (divided by DealSpeedDivisor while dealing).
void StartMotion(Game& g, CardRecord& card, float targetX, float targetY);
// StartMotion with a card-flip sound; ignored while any card moves.
void LaunchCard(Game& g, Services& s, CardRecord& card, float targetX, float targetY);
// One frame of a flight, then the arrival test (CardArrived).
void StepCard(Game& g, Services& s, CardRecord& card);
// A flying card's position one frame on (a coordinate, its direction and its step per frame).
inline float FlightStep(float at, int dir, float step) { return at + dir * step; }
// Moves a flying card one frame on, without the arrival test.
inline void AdvanceOneFrame(CardRecord& card) {
  card.X = FlightStep(card.X, card.DirX, card.StepX);
  card.Y = FlightStep(card.Y, card.DirY, card.StepY);
}
// Sends a hand card to a free table place; ignored while any card moves.
void PlayCard(Game& g, Services& s, CardRecord& card);
// The taken table cards fly onto the played card (the last table entry).
void StartGathering(Game& g, Services& s);
// The taken cards and the played card fly face down to a pile place.
void SendToPile(Game& g, Services& s, int pileX, int pileY);
// A sweep: the played card flies face up to the side's next marker place, the rest to its pile.
void SweepFlight(Game& g, Services& s, bool isWe);
// One frame of a gathering: the judged card is the first moving entry before the played card.
void StepGathering(Game& g, Services& s);
// One frame of a pile flight: the judged card is the last table entry.
void StepTableCards(Game& g, Services& s);
// Stops every table card but the last entry.
void HaltGathering(Game& g);
// Marks every table card taken (the remainders of a hand).
void MarkAllTaken(Game& g);
// Copies the taken cards and the played card into the side's pile pictures and codes.
void CaptureToPile(Game& g, Side side);
// As CaptureToPile; the sweep card is shown on the side's next marker instead of on the pile.
void SweepToPile(Game& g, Side side);
// Removes the taken cards and the played card from the table, then scores the hand.
void ClearTakenFromTable(Game& g);
// ClearTakenFromTable without the scoring.
void RemoveTakenFromTable(Game& g);
// Lays a card on the table as its last entry.
void AppendToTable(Game& g, const CardRecord& card);
// Notes a card that `seat` plays, before it is laid on the table, among the plays of the round.
void NotePlay(Game& g, int seat, int code);

// ---- The hand's phase machine ----

// Deals a new hand: resets the hand, shuffles, chooses the first player, "DEALING CARDS".
void StartHand(Game& g, Services& s);
// StartHand with the stock's order and the first player given instead of drawn (a table mirrored from
// another machine). A stock place holding kNoCard is not known yet: the deal waits at it until it is.
void StartHandWithDeck(Game& g, Services& s, const std::array<int, kPackSize>& deck, int firstSeat);
// One frame of game logic.
void PhaseStep(Game& g, Services& s);
// Called after a card moved: when it is within tolerance of its target, stops it and moves the
// phase on.
void CardArrived(Game& g, Services& s, CardRecord& card);
// Whether a card at (x, y) is close enough to its target to count as arrived.
bool WithinTolerance(const Game& g, const CardRecord& card, float x, float y);
// Advances the flights of the current phase through the coming frames whose phase step would only move
// cards, none of the cards it tests arriving: at most maxFrames of them. Returns how many it covered; 0
// when the next step may do more (nothing flies, a pause, a phase that waits, an arrival next frame).
std::uint64_t AdvanceQuietFlights(Game& g, std::uint64_t maxFrames);
// A timed wait of `ms` milliseconds; the current phase resumes afterwards.
void PauseFor(Game& g, Services& s, std::uint64_t ms);
// After a settled play: the next deal after cards 12 and 24, the remainders after card 36.
void AfterPlay(Game& g);
// True while any hand, stock or table card is in flight.
bool AnyCardMoving(const Game& g);
// The hand place of the k-th occupied place of a seat's hand (0 when there is none).
int HandSlotOfChoice(const Game& g, int k, int seat);

// Makes `seat` a seat played from outside (its plays come through g.Outside), or the computer's again; a
// play waiting for it is dropped. A seat whose turn it is keeps its turn.
void SetSeatOutside(Game& g, int seat, bool outside);
// The seat's HandCodes and HandCount made again from its visible hand cards.
void RebuildHandCodes(Game& g, int seat);

// ---- Dealing ----

// DealOrder 0..3: the first player, then the following seats round the table.
void BuildDealOrder(Game& g);
void LaunchDealCard(Game& g, Services& s, CardRecord& card, int seat);
void LaunchTableCard(Game& g, Services& s, CardRecord& card);
// A deal card reached its hand: it joins the hand of DealOrder[LaunchSlot].
void DealCardArrived(Game& g, CardRecord& card);
// The stock picture of a dealt card is hidden and goes back to its home place.
void StockCardDone(CardRecord& card);
// Places the seven visible stock pictures from DeckPos on.
void LayOutStock(Game& g);

// ---- The user's turn ----

// The user may pick the card to play now: "NORMAL PLAY", seat 0 awaited, no card picked yet, not
// paused.
bool UserTurnOpen(const Game& g);
// The user's capture choice is open: a user's gathering phase waits for CaptureReady and nothing
// flies.
bool CaptureChoiceOpen(const Game& g);
// A table entry the user can select or deselect in the capture choice: a visible card other than
// the played one (the last entry).
bool IsCaptureCandidate(const Game& g, int index);
// Marks hand place `place` of seat 0 as the turn's card and returns it, when a card rests there;
// otherwise -1.
int PickHandCard(Game& g, int place);
// The hand place of seat 0 under the pointer (-1 for none); a hit marks the turn's card as picked.
int HandHit(Game& g, int mouseX, int mouseY);
// A capture-choice click: button 0 selects, 1 deselects the table card under the pointer; a
// legal selection is taken at once. On the frame the button goes down (newPress), a left click
// passes over selected cards and a right click over unselected ones to the next card under the
// pointer, so every card of a stack is reachable by clicking again; a button held down on later
// frames reaches the topmost card only.
void CaptureClick(Game& g, int button, int mouseX, int mouseY, bool newPress);
// The keyboard's choice: flips the selection of table entry `index` and takes a legal selection at
// once, as a click on that card would; the aces-mode ace takes the whole table.
void ToggleCaptureCard(Game& g, int index);
// Takes the current selection when it is a legal capture; returns whether it did.
bool CommitSelection(Game& g);

}  // namespace quindora::GameMain
