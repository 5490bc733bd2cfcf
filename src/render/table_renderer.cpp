// Table drawing: every card of the table in its fixed order, the score page, the clock and the credit.
#include "render/table_renderer.h"

#include <algorithm>
#include <cstdio>

#include "i18n/i18n.h"
#include "platform/bitmap_font.h"
#include "render/play_aids.h"
#include "rules/card_module.h"

namespace quindora {
namespace {

using modVBDX::BackBuffer;
using modVBDX::Surface;

constexpr std::string_view kEndOfMatch = "END OF MATCH";

void DrawAt(const Surface& picture, BackBuffer& back, float x, float y, bool transparent = true) {
  modVBDX::BltClipped(picture, back, modVBDX::WholeSurface, modVBDX::RoundToPixel(x),
                      modVBDX::RoundToPixel(y), transparent);
}

// The face picture of a card code; an empty picture (nothing drawn) for no card.
const Surface& Face(const Assets& assets, int code) {
  static const Surface kNone;
  if (code < 0 || code >= static_cast<int>(assets.CardSurface.size())) return kNone;
  return assets.CardSurface[code];
}

void DrawFace(const Assets& assets, BackBuffer& back, const CardRecord& r) {
  DrawAt(Face(assets, r.Code), back, r.X, r.Y);
}

void DrawBack(const Assets& assets, BackBuffer& back, const CardRecord& r) {
  DrawAt(assets.CardBackSurface, back, r.X, r.Y);
}

// Visible cards with their face when face up, else their back.
void DrawFaceOrBack(const Assets& assets, BackBuffer& back, const CardRecord& r) {
  if (!r.Visible) return;
  if (r.FaceUp) {
    DrawFace(assets, back, r);
  } else {
    DrawBack(assets, back, r);
  }
}

// A side's fan of sweep markers: place i shows entry Order(i), always face up.
void DrawSweepMarks(const Assets& assets, BackBuffer& back, const std::array<SweepMark, 16>& marks) {
  for (int i = 0; i <= 14; ++i) {
    const int j = marks[i].Order;
    if (j < 0 || j >= static_cast<int>(marks.size())) continue;
    const SweepMark& m = marks[j];
    if (m.Visible) DrawAt(Face(assets, m.Code), back, static_cast<float>(m.X), static_cast<float>(m.Y));
  }
}

// A captured pile: from the twelfth record on only the top ones, the rest lie under them.
void DrawPile(const Assets& assets, BackBuffer& back, const std::array<CardRecord, 53>& pile, int count) {
  count = std::min(count, static_cast<int>(pile.size()));
  for (int i = count > 11 ? 11 : 0; i < count; ++i) {
    if (pile[i].Visible) DrawBack(assets, back, pile[i]);
  }
}

void DrawLastStockCard(const Game& game, const Assets& assets, BackBuffer& back) {
  const CardRecord& r = game.DeckCards[39];
  if (r.Moving) {
    // In flight to a hand: only the user sees its own card's face.
    if (game.CurrentSeat == 0) {
      DrawFace(assets, back, r);
    } else {
      DrawBack(assets, back, r);
    }
  } else if (r.Visible) {
    DrawFace(assets, back, r);
  }
}

void DrawTableCards(const Game& game, const Assets& assets, BackBuffer& back) {
  const int count = std::min(game.TableCount, static_cast<int>(game.TableCards.size()));
  for (int i = 0; i < count; ++i) {
    const CardRecord& r = game.TableCards[i];
    if (!r.Visible) continue;
    if (r.FaceUp) {
      DrawFace(assets, back, r);
      if (r.Selected) DrawAt(assets.FrameSurface, back, r.X, r.Y);
    } else {
      DrawBack(assets, back, r);
    }
  }
}

void DrawHands(const Game& game, const Assets& assets, BackBuffer& back) {
  for (int seat : {2, 1, 3}) {
    for (int i = 0; i <= 11; ++i) DrawFaceOrBack(assets, back, game.HandCards[seat][i]);
  }
  for (int i = 0; i <= 11; ++i) {
    const CardRecord& r = game.HandCards[0][i];
    // The user's own cards are always face up; at a network table, cards dealt while the user only watched
    // are not known and show their backs.
    if (!r.Visible) continue;
    if (game.Outside.HandsFromOutside && !Card_Module::InPack(r.Code)) {
      DrawBack(assets, back, r);
    } else {
      DrawFace(assets, back, r);
    }
  }
}

// The next cards to deal, lying in a short row; the next one is drawn last, on top.
void DrawStockTop(const Game& game, const Assets& assets, BackBuffer& back) {
  const int pos = game.DeckPos;
  const int d = pos != 0 ? 1 : 0;
  const int c = pos > 33 ? 39 - pos : 6;
  for (int idx = pos + c - d + 1; idx >= pos - d; --idx) {
    if (idx < 0 || idx >= static_cast<int>(game.DeckCards.size())) continue;
    DrawFaceOrBack(assets, back, game.DeckCards[idx]);
  }
}

void DrawScoreSheet(const Game& game, Assets& assets, BackBuffer& back) {
  const TableLayout& l = game.Layout;
  const auto at = [](int value) { return static_cast<float>(value); };
  DrawAt(assets.BackgroundSurface, back, 0, 0, false);  // the table disappears under the sheet
  DrawAt(assets.ScorePageSurface, back, at(l.ScorePicX()), at(l.ScorePicY()));
  DrawAt(assets.LineHorzSurface[1], back, at(l.ScoreX() - 50), at(l.ScoreY() + 23));
  DrawAt(assets.LineVertSurface, back, at(l.ScorePicX() + 210), at(l.ScoreY() - 30));
  // The two lower rules are placed from ScoreX, as the sheet has always had them.
  DrawAt(assets.LineHorzSurface[2], back, at(l.ScoreX() - 50), at(l.ScoreX() + 157));
  DrawAt(assets.LineHorzSurface[3], back, at(l.ScoreX() - 50), at(l.ScoreX()));
  DrawScorePage(game, assets, back);
}

}  // namespace

std::string ClockText(int hour, int minute) {
  const int dial = hour % 12 == 0 ? 12 : hour % 12;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d %s", dial, minute, hour < 12 ? "AM" : "PM");
  return text;
}

void DrawTable(const Game& game, Assets& assets, BackBuffer& back, std::string_view clock,
               const TableLines* lines) {
  DrawTurnMark(game, lines, assets, back);
  DrawSweepMarks(assets, back, game.WeSweepMarks);
  DrawSweepMarks(assets, back, game.TheySweepMarks);
  DrawPile(assets, back, game.WePile, game.WePileCount);
  DrawPile(assets, back, game.TheyPile, game.TheyPileCount);
  DrawLastStockCard(game, assets, back);
  DrawTableCards(game, assets, back);
  DrawHands(game, assets, back);
  DrawStockTop(game, assets, back);
  DrawPlayAids(game, assets, back);
  if (game.GameState == kEndOfMatch) DrawScoreSheet(game, assets, back);
  if (game.Aids.HelpShown) DrawKeysPage(game, assets, back);

  assets.FontDigit.X = static_cast<float>(game.Layout.ClockX());
  assets.FontDigit.Y = static_cast<float>(game.Layout.ClockY());
  assets.FontDigit.DrawText(back, clock, true);
  if (DrawAdviceLine(game, assets, back)) return;
  assets.FontDeluxe.X = 5;
  assets.FontDeluxe.Y = static_cast<float>(game.Layout.ClockY());
  assets.FontDeluxe.DrawText(back, _(kCreditLine.data()), true);
}

}  // namespace quindora
