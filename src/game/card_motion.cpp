// Card flights: launching, stepping, gathering onto a played card, and the moves into the piles.
#include <algorithm>
#include <cmath>

#include "game/game_main.h"
#include "game/velmo_ai.h"
#include "rules/card_module.h"

namespace quindora::GameMain {
namespace {

int Sign(float d) { return d > 0 ? 1 : (d < 0 ? -1 : 0); }

// Int(n * Rnd): an integer 0..n-1 (0 for n <= 0).
int Spread(Services& s, float n) { return static_cast<int>(std::floor(n * s.Rnd())); }

// A flight of `frames` frames; the card is never snapped onto its target.
void StartFlight(CardRecord& card, float targetX, float targetY, float framesX, float framesY) {
  // Each axis moves by its distance divided by its frame count, with counts below 1 treated as 1
  // so a zero or negative count cannot divide by zero. For example, a card at X 100 aimed at X 160
  // over 12 frames gets DirX 1 and StepX 5. An axis with no distance gets direction 0 and step 0.
  card.Moving = true;
  card.TargetX = targetX;
  card.TargetY = targetY;
  card.DirX = Sign(targetX - card.X);
  card.DirY = Sign(targetY - card.Y);
  card.StepX = std::fabs(targetX - card.X) / std::max(framesX, 1.0f);
  card.StepY = std::fabs(targetY - card.Y) / std::max(framesY, 1.0f);
}

void PlayFlipSound(Services& s) {
  // Spread(s, 3) gives 0, 1 or 2, and the clamp keeps the index inside the three sounds even if
  // the product ever reaches 3.
  static constexpr Sound kFlips[3] = {Sound::CardFlip, Sound::CardFlip2, Sound::CardFlip3};
  s.PlaySound(kFlips[std::clamp(Spread(s, 3), 0, 2)], false);
}

void PlaySignSound(Services& s) {
  static constexpr Sound kSigns[3] = {Sound::Sign1, Sound::Sign2, Sound::Sign3};
  s.PlaySound(kSigns[std::clamp(Spread(s, 3), 0, 2)], false);
}

void AddToPile(std::array<CardRecord, 53>& pile, int& pileCount, const CardRecord& card) {
  // Once the pile holds 53 entries, further cards are not recorded. Only the code, position and
  // face are copied; the other fields of the pile entry keep what they held.
  if (pileCount >= static_cast<int>(pile.size())) return;
  CardRecord& p = pile[pileCount++];
  p.Code = card.Code;
  p.X = card.X;
  p.Y = card.Y;
  p.FaceUp = card.FaceUp;
  p.Visible = true;
}

// The played card and every taken entry leave the table together.
bool Leaves(const Game& g, int i) { return i == g.TableCount - 1 || g.TableCards[i].Taken; }

}  // namespace

void StartMotion(Game& g, CardRecord& card, float targetX, float targetY) {
  // During the deal the flight is shortened by the layout's divisor, and a divisor of 0 leaves it
  // unchanged. The count stays a float, so 10 frames over a divisor of 3 gives a step of a third
  // of the distance.
  float frames = static_cast<float>(g.Layout.MoveFrames());
  if (g.GameState == Phase::DealingCards && g.Layout.DealSpeedDivisor() != 0) {
    frames /= static_cast<float>(g.Layout.DealSpeedDivisor());
  }
  StartFlight(card, targetX, targetY, frames, frames);
}

void LaunchCard(Game& g, Services& s, CardRecord& card, float targetX, float targetY) {
  // One flight at a time: while any card is in flight the call does nothing, not even the sound.
  if (AnyCardMoving(g)) return;
  PlayFlipSound(s);
  StartMotion(g, card, targetX, targetY);
}

void StepCard(Game& g, Services& s, CardRecord& card) {
  if (!card.Moving) return;
  // StepCard does not test for arrival itself; after each step it passes the card to CardArrived.
  AdvanceOneFrame(card);
  CardArrived(g, s, card);
}

void PlayCard(Game& g, Services& s, CardRecord& card) {
  if (AnyCardMoving(g)) return;
  PlayFlipSound(s);
  // The slot from FindFreeSlot is used directly as an index. The floored offset lands in 0 to
  // spread-1 pixels, so a slot at X 200 with PlaySpreadX 20 and r1 0.37 gives tx 207. The card's
  // Slot and the slot's Used flag are set after the flight starts.
  const int slot = Card_Module::FindFreeSlot(g);
  const float r1 = static_cast<float>(s.Rnd());
  const float r2 = static_cast<float>(s.Rnd());
  const TableSlot& place = g.TableSlots[slot];
  const float tx = place.X + std::floor(g.Layout.PlaySpreadX() * r1);
  const float ty = place.Y + std::floor(g.Layout.PlaySpreadY() * r2);
  StartMotion(g, card, tx, ty);
  card.Slot = slot;
  g.TableSlots[slot].Used = true;
}

void StartGathering(Game& g, Services& s) {
  // The played card is the last table entry and does not move. Only taken entries before it fly,
  // face up and deselected, to a point near it.
  if (AnyCardMoving(g) || g.TableCount < 1) return;
  PlayFlipSound(s);
  const CardRecord& played = g.TableCards[g.TableCount - 1];
  const float frames = static_cast<float>(g.Layout.GatherFrames());
  for (int i = 0; i < g.TableCount - 1; ++i) {
    CardRecord& c = g.TableCards[i];
    if (!c.Taken) continue;
    c.Selected = false;
    c.FaceUp = true;
    // With played.X 300 and GatherSpreadX 10, tx falls anywhere from 300 to 309.
    const float tx = played.X + Spread(s, g.Layout.GatherSpreadX());
    const float ty = played.Y + Spread(s, g.Layout.GatherSpreadY());
    StartFlight(c, tx, ty, frames, frames);
  }
}

void SendToPile(Game& g, Services& s, int pileX, int pileY) {
  // Every leaving card, meaning the played card and each taken one, turns face down and flies to a
  // random point at most the gather spread past the pile corner.
  if (AnyCardMoving(g)) return;
  PlaySignSound(s);
  const float frames = static_cast<float>(g.Layout.GatherFrames());
  for (int i = 0; i < g.TableCount; ++i) {
    if (!Leaves(g, i)) continue;
    CardRecord& c = g.TableCards[i];
    c.FaceUp = false;
    const float tx = static_cast<float>(pileX + Spread(s, g.Layout.GatherSpreadX()));
    const float ty = static_cast<float>(pileY + Spread(s, g.Layout.GatherSpreadY()));
    StartFlight(c, tx, ty, frames, frames);
  }
}

void SweepFlight(Game& g, Services& s, bool isWe) {
  // The search for k falls back to the played card's own index when nothing is taken.
  if (AnyCardMoving(g) || g.TableCount < 1) return;
  PlaySignSound(s);
  const int last = g.TableCount - 1;
  int k = last;
  for (int i = 0; i < g.TableCount; ++i) {
    if (g.TableCards[i].Taken) {
      k = i;
      break;
    }
  }
  // The played card takes the place of the first taken card; it is the one shown on the marker.
  std::swap(g.TableCards[k], g.TableCards[last]);
  // After the swap the played card sits at k, and the card that was first taken is last; Leaves
  // still sends that last card to the pile.
  g.TableCards[k].FaceUp = true;
  g.TableCards[last].FaceUp = false;

  const auto& marks = isWe ? g.WeSweepMarks : g.TheySweepMarks;
  const int markCount = isWe ? g.WeMarkCount : g.TheyMarkCount;
  // The clamp lets a count of 15, the cap kept in SweepToPile, reuse the last marker place.
  const SweepMark& mark = marks[std::clamp(markCount, 0, 14)];
  const int pileX = isWe ? g.Layout.WePileX() : g.Layout.TheyPileX();
  const int pileY = isWe ? g.Layout.WePileY() : g.Layout.TheyPileY();
  // The X and Y frame counts come from separate layout values, so the two axes can finish on
  // different frames.
  const float framesX = static_cast<float>(g.Layout.SweepFramesX());
  const float framesY = static_cast<float>(g.Layout.SweepFramesY());
  for (int i = 0; i < g.TableCount; ++i) {
    CardRecord& c = g.TableCards[i];
    if (i == k) {
      StartFlight(c, static_cast<float>(mark.X), static_cast<float>(mark.Y), framesX, framesY);
    } else if (Leaves(g, i)) {
      c.FaceUp = false;
      // Only half the spread is used: SweepPileSpreadX 16 with r 0.5 gives dx 4.
      const int dx = static_cast<int>(std::floor(g.Layout.SweepPileSpreadX() * s.Rnd() / 2));
      const int dy = static_cast<int>(std::floor(g.Layout.SweepPileSpreadY() * s.Rnd() / 2));
      StartFlight(c, static_cast<float>(pileX + dx), static_cast<float>(pileY + dy), framesX, framesY);
    }
  }
}

void StepGathering(Game& g, Services& s) {
  // Only entries before the played card are stepped. Arrival is then reported for the first one
  // still moving, and only that one. With an empty table, last is -1 and neither loop runs.
  const int last = g.TableCount - 1;
  for (int i = 0; i < last; ++i) {
    if (g.TableCards[i].Moving) AdvanceOneFrame(g.TableCards[i]);
  }
  for (int i = 0; i < last; ++i) {
    if (g.TableCards[i].Moving) {
      CardArrived(g, s, g.TableCards[i]);
      return;
    }
  }
}

// Every entry is stepped, but arrival is reported only for the last entry, the played card.
void StepTableCards(Game& g, Services& s) {
  for (int i = 0; i < g.TableCount; ++i) {
    if (g.TableCards[i].Moving) AdvanceOneFrame(g.TableCards[i]);
  }
  if (g.TableCount > 0 && g.TableCards[g.TableCount - 1].Moving) {
    CardArrived(g, s, g.TableCards[g.TableCount - 1]);
  }
}

void HaltGathering(Game& g) {
  // The played card's Moving flag is left as it is.
  for (int i = 0; i < g.TableCount - 1; ++i) g.TableCards[i].Moving = false;
}

void MarkAllTaken(Game& g) {
  for (int i = 0; i < g.TableCount; ++i) g.TableCards[i].Taken = true;
}

// The codes loop tests Leaves by table-card index, so it relies on TableCodes[i] being the code of
// TableCards[i]. A full code list stops taking entries.
void CaptureToPile(Game& g, Side side) {
  const bool we = side == Side::We;
  auto& pile = we ? g.WePile : g.TheyPile;
  int& pileCount = we ? g.WePileCount : g.TheyPileCount;
  for (int i = 0; i < g.TableCount; ++i) {
    if (Leaves(g, i)) AddToPile(pile, pileCount, g.TableCards[i]);
  }
  auto& codes = we ? g.WeCodes : g.TheyCodes;
  int& count = we ? g.WeCount : g.TheyCount;
  for (int i = 0; i < g.TableCodeCount; ++i) {
    if (Leaves(g, i) && count < static_cast<int>(codes.size())) codes[count++] = g.TableCodes[i];
  }
}

void SweepToPile(Game& g, Side side) {
  const bool we = side == Side::We;
  // The pile count is read before CaptureToPile, because the first taken entry is the first one
  // copied and so lands at this index.
  const int pileBefore = we ? g.WePileCount : g.TheyPileCount;
  int sweepCard = -1;
  for (int i = 0; i < g.TableCount; ++i) {
    if (g.TableCards[i].Taken) {
      sweepCard = i;
      break;
    }
  }
  CaptureToPile(g, side);
  // With no taken card the cards still go to the pile, but no sweep marker is filled.
  if (sweepCard < 0) return;

  // The sweep card lies face up on its marker; its pile picture stays hidden so that the backs
  // of the pile, drawn after the markers, do not cover it.
  auto& pile = we ? g.WePile : g.TheyPile;
  const int pileIndex = pileBefore;  // the first taken entry is the first one copied
  if (pileIndex < static_cast<int>(pile.size())) pile[pileIndex].Visible = false;

  auto& marks = we ? g.WeSweepMarks : g.TheySweepMarks;
  int& markCount = we ? g.WeMarkCount : g.TheyMarkCount;
  SweepMark& mark = marks[std::clamp(markCount, 0, 14)];
  const CardRecord& card = g.TableCards[sweepCard];
  mark.Code = card.Code;
  mark.Visible = true;
  mark.CurX = card.X;
  mark.CurY = card.Y;
  // Past the fifteenth marker place (a hand never comes near it) the last place is reused.
  markCount = std::min(markCount + 1, 15);
}

void RemoveTakenFromTable(Game& g) {
  // The played card leaves with the taken cards even if nothing marked it.
  if (g.TableCount > 0) g.TableCards[g.TableCount - 1].Taken = true;
  Card_Module::PackTable(g);
}

void ClearTakenFromTable(Game& g) {
  RemoveTakenFromTable(g);
  // Scoring runs only after the table has been packed.
  Card_Module::ScoreHand(g);
}

void NotePlay(Game& g, int seat, int code) {
  // The index wraps around the round buffer, and the second modulo keeps it non-negative: a
  // PlayedCount of -1 maps to the last entry.
  PlayNote& n = g.RoundPlays[((g.PlayedCount % kPlaysPerRound) + kPlaysPerRound) % kPlaysPerRound];
  n.Seat = static_cast<std::int8_t>(seat);
  n.Code = static_cast<std::int8_t>(code);
  // The table count is clamped to the note's capacity, and values seen are clamped to 0 to 127 so
  // they fit in int8.
  n.TableCount = static_cast<std::int8_t>(std::clamp(g.TableCount, 0, static_cast<int>(n.Table.size())));
  for (int i = 0; i < n.TableCount; ++i) n.Table[i] = static_cast<std::int8_t>(g.TableCards[i].Code);
  for (std::size_t v = 0; v < n.ValueSeen.size(); ++v)
    n.ValueSeen[v] = static_cast<std::int8_t>(std::clamp(g.ValueSeen[v], 0, 127));
  n.SevenOfCoinsOut = VELMO_AI::SevenOfCoinsIsOut(g);
}

void AppendToTable(Game& g, const CardRecord& card) {
  // A full table drops the card, and no slot is marked.
  if (g.TableCount >= static_cast<int>(g.TableCards.size())) return;
  CardRecord& t = g.TableCards[g.TableCount];
  t.Code = card.Code;
  t.X = card.X;
  t.Y = card.Y;
  t.FaceUp = card.FaceUp;
  t.Slot = card.Slot;
  t.Visible = true;
  t.Moving = false;
  t.Taken = false;
  t.Selected = false;
  // A slot outside the slot array is still stored on the card, but no slot is marked used.
  if (card.Slot >= 0 && card.Slot < static_cast<int>(g.TableSlots.size())) {
    g.TableSlots[card.Slot].Used = true;
  }
  ++g.TableCount;
  Card_Module::NoteCardSeen(g, card.Code);
  // TableCount and TableCodeCount advance separately, so a full code list leaves them out of step.
  if (g.TableCodeCount < static_cast<int>(g.TableCodes.size())) {
    g.TableCodes[g.TableCodeCount++] = card.Code;
  }
}

}  // namespace quindora::GameMain
