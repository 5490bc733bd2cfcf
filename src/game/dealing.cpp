// Starting a hand and moving the stock's cards to the four hands and the table.
#include <algorithm>
#include <cmath>

#include "game/game_main.h"
#include "rules/card_module.h"

namespace quindora::GameMain {
namespace {

// Twelve hand places per seat, seven stock pictures shown, and the phase change to Deal4 after
// twelve cards have been dealt.
constexpr int kHandPlaces = 12;
constexpr int kStockShown = 7;
constexpr int kFirstDealCards = 12;

// Resting places of the hidden hand pictures of the computer seats; a dealt card brings its own.
void ResetHandPictures(Game& g) {
  // Seat 0 takes its places from the layout, one step apart. Seats 1 and 3 stack columns at X 400
  // and X 10, 8 pixels apart, and seat 2 spreads a row at Y 15, so its place 3 sits at X 224.
  const TableLayout& L = g.Layout;
  for (int seat = 0; seat < 4; ++seat) {
    for (int place = 0; place < kHandPlaces; ++place) {
      CardRecord& c = g.HandCards[seat][place];
      c.Visible = false;
      c.Moving = false;
      c.Code = 1;
      int x = 0;
      int y = 0;
      switch (seat) {
        case 0:
          x = L.HandX() + place * L.HandStepX();
          y = L.HandY();
          c.Width = L.CardWidth();
          c.Height = g.CardHeight;
          break;
        case 1:
          x = 400;
          y = 260 + 8 * place;
          break;
        case 2:
          x = 200 + 8 * place;
          y = 15;
          break;
        default:
          x = 10;
          y = 260 + 8 * place;
          break;
      }
      // Seat 0 keeps whatever face it had.
      if (seat != 0) c.FaceUp = false;
      c.X = static_cast<float>(x);
      c.Y = static_cast<float>(y);
      c.HomeX = x;
      c.HomeY = y;
    }
  }
}

}  // namespace

namespace {

// A new hand from the given stock order and first seat, or shuffled when there is none.
void BeginHand(Game& g, Services& s, const std::array<int, kPackSize>* deck, int firstSeat) {
  Card_Module::PrepareMatchForDeal(g);
  g.ChoosingSeat = -1;

  g.CaptureSize = -1;
  for (TeamScore* t : {&g.WeScore, &g.TheyScore}) {
    t->SweepFlag.fill(false);
    t->Sweeps = 0;
  }

  Card_Module::ResetHand(g);
  Card_Module::InitTableLayout(g);

  g.DealRun = 0;
  g.HumanAwaited = false;
  g.HumanPlayed = false;
  g.TableCount = 0;
  g.WePileCount = 0;
  g.TheyPileCount = 0;
  g.PlayedCount = 0;
  g.PickedSlot = -1;

  for (int i = 0; i <= 50; ++i) {
    g.WePile[i].Visible = false;
    g.TheyPile[i].Visible = false;
  }
  // Every stock picture starts face down: a card that went face up last hand must not show its
  // new face in the stock.
  for (CardRecord& c : g.DeckCards) {
    c.Visible = false;
    c.FaceUp = false;
    c.Moving = false;
  }
  for (int i = 0; i < kStockShown; ++i) g.DeckCards[i].Visible = true;
  for (int i = 0; i < 30; ++i) {
    g.TableCards[i].Width = g.Layout.CardWidth();
    g.TableCards[i].Height = g.CardHeight;
  }

  ResetHandPictures(g);

  for (int i = 0; i <= 20; ++i) {
    g.TableCards[i].Visible = false;
    g.TableCards[i].FaceUp = true;
  }

  LayOutStock(g);
  // A given deck fills both DeckOrder and the stock pictures' codes; otherwise Shuffle fills them.
  if (deck != nullptr) {
    for (int i = 0; i < kPackSize; ++i) {
      g.DeckOrder[i] = (*deck)[i];
      g.DeckCards[i].Code = (*deck)[i];
    }
  } else {
    Card_Module::Shuffle(g, s);
  }
  g.DeckPos = 0;
  LayOutStock(g);  // the fan of the new stock, not of where the last one ended

  if (deck != nullptr) {
    // A given deck also marks the first deal done and uses the caller's first seat, while a
    // shuffled hand asks FirstSeat for it.
    g.FirstDealDone = true;
    g.CurrentSeat = firstSeat;
  } else {
    g.CurrentSeat = Card_Module::FirstSeat(g, s);
  }
  g.DealSlot = 0;
  // The deal order must be built after CurrentSeat is set.
  BuildDealOrder(g);

  g.GameState = Phase::DealingCards;
  s.PlaySound(Sound::Shuffle, false);

  g.DealtCount = 0;
  g.ClickTaken = false;
}

}  // namespace

void StartHand(Game& g, Services& s) { BeginHand(g, s, nullptr, 0); }

void StartHandWithDeck(Game& g, Services& s, const std::array<int, kPackSize>& deck, int firstSeat) {
  BeginHand(g, s, &deck, firstSeat);
}

void BuildDealOrder(Game& g) {
  // CurrentSeat 2 gives the deal order 2, 3, 0, 1.
  for (int i = 0; i < 4; ++i) g.DealOrder[i] = (g.CurrentSeat + i) % 4;
}

void LaunchDealCard(Game& g, Services& s, CardRecord& card, int seat) {
  const TableLayout& L = g.Layout;
  // Each card already in the hand moves the target one step along: DealX 100, DealStepX 20 and
  // three cards held give X 160. The face is set even when LaunchCard returns at once because a
  // card is moving.
  const float tx = static_cast<float>(L.DealX(seat) + L.DealStepX(seat) * g.HandCount[seat]);
  const float ty = static_cast<float>(L.DealY(seat));
  card.FaceUp = seat == 0;
  LaunchCard(g, s, card, tx, ty);
}

void LaunchTableCard(Game& g, Services& s, CardRecord& card) {
  card.FaceUp = true;
  const int slot = Card_Module::FindFreeSlot(g);
  const double r1 = s.Rnd();
  const double r2 = s.Rnd();
  const TableSlot& place = g.TableSlots[slot];
  const float tx = static_cast<float>(place.X + std::floor(g.Layout.TableSpreadX() * r1));
  const float ty = static_cast<float>(place.Y + std::floor(g.Layout.TableSpreadY() * r2));
  LaunchCard(g, s, card, tx, ty);
  card.Slot = slot;
  g.TableSlots[slot].Used = true;
}

void DealCardArrived(Game& g, CardRecord& card) {
  // A hand with twelve places filled does not record the card, but the stock picture is still
  // reset. DealtCount is only read here: 12 starts Deal4, while 24 and 36 return to NormalPlay.
  const int seat = g.DealOrder[g.LaunchSlot];
  const int place = g.HandCount[seat];
  if (place < kHandPlaces) {
    CardRecord& h = g.HandCards[seat][place];
    h.Code = card.Code;
    h.X = card.X;
    h.Y = card.Y;
    h.Visible = true;
    h.FaceUp = seat == 0;
    g.HandCodes[seat][place] = card.Code;
    ++g.HandCount[seat];
  }
  StockCardDone(card);
  if (g.DealtCount == kFirstDealCards) {
    g.DealRun = 0;
    g.GameState = Phase::Deal4;
  } else if (g.DealtCount == 24 || g.DealtCount == 36) {
    g.DealRun = 0;
    g.GameState = Phase::NormalPlay;
  }
  LayOutStock(g);
}

void StockCardDone(CardRecord& card) {
  card.Visible = false;
  card.X = static_cast<float>(card.HomeX);
  card.Y = static_cast<float>(card.HomeY);
}

void LayOutStock(Game& g) {
  const TableLayout& L = g.Layout;
  // At most seven cards, counted from DeckPos and capped at the array's end, are drawn. Each
  // deeper card sits one StockStepX further left, and the deepest is placed first. With DeckPos
  // 10, card 16 is at StockX + StockOffsetX - 6 * StockStepX.
  const int last = std::min(g.DeckPos + kStockShown - 1, static_cast<int>(g.DeckCards.size()) - 1);
  for (int i = last; i >= g.DeckPos && i >= 0; --i) {
    CardRecord& c = g.DeckCards[i];
    c.X = static_cast<float>(L.StockX() + L.StockOffsetX() - (i - g.DeckPos) * L.StockStepX());
    c.Y = static_cast<float>(L.StockY());
    c.HomeX = static_cast<int>(std::floor(c.X));
    c.HomeY = static_cast<int>(std::floor(c.Y));
    c.Visible = true;
  }
}

}  // namespace quindora::GameMain
