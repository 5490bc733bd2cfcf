// The player's aids on the table: focus ring, hint marks, guides, the page of keys.
#include "render/play_aids.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bitmap_font.h"
#include "render/table_renderer.h"

namespace quindora {
namespace {

using modVBDX::BackBuffer;
using modVBDX::Surface;

constexpr int kGlyphAdvance = 17;  // the game's fonts: 19-pixel cells drawn 2 pixels apart

// Places no card ever takes (hands, piles, sweep markers, stock and table places with their random
// shifts, for every deck): the right edge above the THEY pile's markers for the match score, the strip
// between the two lower hands below the table places for the reason line, and the strip between the
// credit line and the clock for the pause sign.
constexpr int kScoreX = 729;
constexpr int kScoreY = 8;
constexpr int kReasonLeft = 221;
constexpr int kReasonRight = 609;
constexpr int kReasonY = 533;
// The status line in two rows when it is longer than the strip: no more glyphs than fit in a row.
constexpr int kStatusLeft = 214;
constexpr int kStatusRight = 610;
constexpr int kStatusRows[2] = {520, 545};
constexpr std::size_t kStatusGlyphs = 23;
// The sound-off mark: at the end of the bottom line, just before the clock.
constexpr int kSoundOffX = 539;
constexpr int kSoundOffY = 572;
constexpr int kPauseSignX = 469;
constexpr int kPauseSignY = 572;

void DrawAt(const Surface& picture, BackBuffer& back, float x, float y) {
  modVBDX::BltClipped(picture, back, modVBDX::WholeSurface, modVBDX::RoundToPixel(x),
                      modVBDX::RoundToPixel(y), true);
}

void Write(modVBDX::clsDXBitmapFont& font, BackBuffer& back, int x, int y, std::string_view text) {
  font.X = static_cast<float>(x);
  font.Y = static_cast<float>(y);
  font.DrawText(back, text, true);
}

// A ring picture round a card: it is larger than the card by the same margin on every side.
void DrawRing(const Surface& ring, const Assets& assets, BackBuffer& back, const CardRecord& card) {
  const float margin = static_cast<float>(ring.Width() - assets.CardBackSurface.Width()) / 2;
  DrawAt(ring, back, card.X - margin, card.Y - margin);
}

// The hint's mark in the card's lower left corner, which no later hand card covers.
void DrawHintMark(const Assets& assets, BackBuffer& back, const CardRecord& card) {
  const Surface& mark = assets.Aids.HintMark;
  DrawAt(mark, back, card.X + 5,
         card.Y + static_cast<float>(assets.CardBackSurface.Height() - mark.Height() - 5));
}

void DrawHints(const Game& game, const Assets& assets, BackBuffer& back) {
  const PlayerAids& a = game.Aids;
  for (int place = 0; place < 12; ++place) {
    if ((a.HintHand >> place & 1) && game.HandCards[0][place].Visible) {
      DrawHintMark(assets, back, game.HandCards[0][place]);
    }
  }
  for (int i = 0; i < game.TableCount && i < 64; ++i) {
    if ((a.HintTable >> i & 1) && game.TableCards[i].Visible) DrawHintMark(assets, back, game.TableCards[i]);
  }
}

void DrawFocus(const Game& game, const Assets& assets, BackBuffer& back) {
  const PlayerAids& a = game.Aids;
  if (!a.FocusShown) return;
  if (a.FocusHand >= 0 && a.FocusHand < 12 && game.HandCards[0][a.FocusHand].Visible) {
    DrawRing(assets.Aids.FocusFrame, assets, back, game.HandCards[0][a.FocusHand]);
  }
  if (a.FocusTable >= 0 && a.FocusTable < game.TableCount && game.TableCards[a.FocusTable].Visible) {
    DrawRing(assets.Aids.FocusFrame, assets, back, game.TableCards[a.FocusTable]);
  }
}

// The card just played, while it still lies on the table.
void DrawPlayedOutline(const Game& game, const Assets& assets, BackBuffer& back) {
  if (game.Aids.LastPlayedCode == kNoCard) return;
  for (int i = 0; i < game.TableCount; ++i) {
    const CardRecord& r = game.TableCards[i];
    if (r.Visible && r.Code == game.Aids.LastPlayedCode) DrawRing(assets.Aids.PlayedFrame, assets, back, r);
  }
}

// A seat is on turn from the first play of a hand to its last; not while cards are dealt.
bool SeatOnTurn(const Game& game) {
  const std::string_view phase = game.GameState == "PAUSED" ? game.SavedState : game.GameState;
  return phase != "DEALING CARDS" && phase != "DEAL 4" && phase != "END OF MATCH" && game.CurrentSeat >= 0 &&
         game.CurrentSeat < 4;
}

// The mark lies on the felt between the seat's hand and the middle of the table: above the two lower
// hands, below the two upper ones (whose cards are at most 153 pixels high).
void DrawTurnMark(const Game& game, const Assets& assets, BackBuffer& back) {
  if (!SeatOnTurn(game)) return;
  const TableLayout& l = game.Layout;
  const int seat = game.CurrentSeat;
  const Surface& mark = assets.Aids.TurnMark;
  const bool lower = l.DealY(seat) > l.ScreenH() / 2;
  const int y = lower ? l.DealY(seat) - mark.Height() - 1 : l.DealY(seat) + 155;
  DrawAt(mark, back, static_cast<float>(l.DealX(seat) + 10), static_cast<float>(y));
}

void DrawMatchScore(const Game& game, Assets& assets, BackBuffer& back) {
  modVBDX::clsDXBitmapFont& font = assets.FontDeluxe;
  Write(font, back, kScoreX, kScoreY, "WE");
  Write(font, back, kScoreX, kScoreY + 25, Pad(4, game.MatchWe));
  Write(font, back, kScoreX, kScoreY + 58, "THEY");
  Write(font, back, kScoreX, kScoreY + 83, Pad(4, game.MatchThey));
}

// One row centred in the status strip.
void WriteCentred(Assets& assets, BackBuffer& back, int left, int right, int y, std::string_view line) {
  const int width = static_cast<int>(line.size()) * kGlyphAdvance;
  Write(assets.FontDeluxe, back, (left + right - width) / 2, y, line);
}

// What the table waits for, on the strip between the lower hands. A line that fits is written where
// the reason for a refused sum has always stood; a longer one in two rows.
void DrawStatus(const Game& game, Assets& assets, BackBuffer& back) {
  if (game.Aids.SingleToTake != 0) {
    WriteCentred(assets, back, kReasonLeft, kReasonRight, kReasonY, SingleCardReason(game.Aids.SingleToTake));
    return;
  }
  const std::vector<std::string> rows = StatusRows(GuideStatusText(game.Aids));
  if (rows.size() == 1) {
    WriteCentred(assets, back, kStatusLeft, kStatusRight, kReasonY, rows[0]);
    return;
  }
  for (std::size_t i = 0; i < rows.size() && i < 2; ++i) {
    WriteCentred(assets, back, kStatusLeft, kStatusRight, kStatusRows[i], rows[i]);
  }
}

// All sound off: a mark of its own at the end of the bottom line; not while the pause sign stands
// there (nothing sounds while the game is paused).
void DrawSoundOffMark(const Game& game, Assets& assets, BackBuffer& back) {
  if (!game.Aids.SoundOff || game.Paused) return;
  Write(assets.FontDeluxe, back, kSoundOffX, kSoundOffY, "Sound off");
}

// The page of keys: key names in one column, what they do in the next.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kKeyLines = {{
    {"Escape", "leave the game"},
    {"P", "pause and resume"},
    {"F1", "show these keys"},
    {"F11, Alt+Enter", "full screen or window"},
    {"M", "all sound off or on"},
    {"H", "hint: what can capture"},
    {"G", "guides on the table"},
    {"Left, Right", "choose a card to play"},
    {"1, 2, 3", "choose a card to play"},
    {"Enter, Space", "play it; next hand"},
    {"Arrows, Tab", "choose a table card"},
    {"Space", "select or deselect it"},
    {"Left click", "play, select, next hand"},
    {"Right click", "deselect a table card"},
}};
// The meanings start three glyphs after the longest key name, so that a clear gap parts the columns.
constexpr int kKeysLeft = 60;
constexpr int kMeaningsLeft = [] {
  std::size_t longest = 0;
  for (const auto& line : kKeyLines) longest = std::max(longest, line.first.size());
  return kKeysLeft + static_cast<int>(longest + 3) * kGlyphAdvance;
}();
constexpr std::string_view kKeysTitle = "KEYS";
constexpr std::string_view kKeysFooter = "Any key or click goes back to the game";

}  // namespace

std::string SingleCardReason(int value) {
  static constexpr std::array<std::string_view, 11> kRanks = {"?", "A", "2", "3", "4", "5",
                                                              "6", "7", "J", "Q", "K"};
  const std::string_view rank = value >= 1 && value <= 10 ? kRanks[value] : kRanks[0];
  return "Single " + std::string(rank) + " must be taken";
}

std::string GuideStatusText(const PlayerAids& aids) {
  switch (aids.Status) {
    case GuideStatus::None:
      return "";
    case GuideStatus::YourTurn:
      return "Your turn";
    case GuideStatus::NoCapture:
      return "No capture: play any card";
    case GuideStatus::ChooseCards:
      return "Choose the cards to take: " + std::to_string(aids.StatusSum) + " of " +
             std::to_string(aids.StatusValue);
    case GuideStatus::AceTakesTable:
      return "Click a table card: the ace takes the table";
    case GuideStatus::SingleMustGo:
      return SingleCardReason(aids.SingleToTake);
    case GuideStatus::SumTooHigh:
      return std::to_string(aids.StatusSum) + " is more than " + std::to_string(aids.StatusValue);
  }
  return "";
}

std::vector<std::string> StatusRows(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() <= kStatusGlyphs) return {std::string(text)};
  // Two rows as even as they can be, each within the strip; the first such break from the left.
  std::size_t best = std::string_view::npos;
  std::size_t bestLonger = text.size();
  for (std::size_t space = text.find(' '); space != std::string_view::npos; space = text.find(' ', space + 1)) {
    const std::size_t longer = std::max(space, text.size() - space - 1);
    if (longer <= kStatusGlyphs && longer < bestLonger) {
      best = space;
      bestLonger = longer;
    }
  }
  if (best == std::string_view::npos) return {std::string(text)};  // an unbroken word: as it is
  return {std::string(text.substr(0, best)), std::string(text.substr(best + 1))};
}

void DrawPlayAids(const Game& game, Assets& assets, BackBuffer& back) {
  DrawHints(game, assets, back);
  const bool guides = game.Aids.Guides && game.GameState != "END OF MATCH";
  if (guides) DrawPlayedOutline(game, assets, back);
  DrawFocus(game, assets, back);
  if (!guides) {
    // H's answer that no card captures is shown with the guides off too.
    if (game.Aids.Status == GuideStatus::NoCapture) DrawStatus(game, assets, back);
    return;
  }
  DrawTurnMark(game, assets, back);
  DrawMatchScore(game, assets, back);
  DrawStatus(game, assets, back);
  DrawSoundOffMark(game, assets, back);
}

void DrawKeysPage(const Game& game, Assets& assets, BackBuffer& back) {
  (void)game;
  modVBDX::BltClipped(assets.BackgroundSurface, back, modVBDX::WholeSurface, 0, 0, false);
  modVBDX::clsDXBitmapFont& font = assets.FontDeluxe;
  const int screenMiddle = back.Width() / 2;
  Write(font, back, screenMiddle - static_cast<int>(kKeysTitle.size()) * kGlyphAdvance / 2, 30, kKeysTitle);
  int y = 80;
  for (const auto& [key, meaning] : kKeyLines) {
    Write(font, back, kKeysLeft, y, key);
    Write(font, back, kMeaningsLeft, y, meaning);
    y += 30;
  }
  Write(font, back, screenMiddle - static_cast<int>(kKeysFooter.size()) * kGlyphAdvance / 2, 520,
        kKeysFooter);
}

void DrawPauseSign(const Game& game, Assets& assets, BackBuffer& back) {
  if (!game.Aids.Guides || !game.Paused || game.Aids.HelpShown) return;
  Write(assets.FontDeluxe, back, kPauseSignX, kPauseSignY, "PAUSED");
}

}  // namespace quindora
