// The player's aids on the table: focus ring, hint marks, guides, the page of keys.
#include "render/play_aids.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/i18n.h"
#include "platform/bitmap_font.h"
#include "i18n/utf8.h"
#include "render/seat_lines.h"
#include "render/text_fit.h"
#include "render/table_renderer.h"

namespace quindora {
namespace {

using modVBDX::BackBuffer;
using modVBDX::Surface;

constexpr int kGlyphAdvance = 17;  // the game's fonts: 19-pixel cells drawn 2 pixels apart

// Places no card ever takes (hands, piles, sweep markers, stock and table places with their random
// shifts, for every deck): the right edge above the THEY pile's markers for the match score, and the
// strip between the two lower hands, below the table's lowest places (whose cards end at y 523) and above
// the bottom line (whose glyphs start at y 573), for the status line: one row, centred.
constexpr int kScoreX = 729;
constexpr int kScoreY = 8;
constexpr int kStatusLeft = 214;
constexpr int kStatusRight = 610;
constexpr int kStatusY = 533;
// StatusRows: no more glyphs than fit the strip in one row.
constexpr std::size_t kStatusGlyphs = 23;
// The sound-off mark, from x 454 to the next seat's hand at 610.
constexpr std::size_t kSoundOffGlyphs = 9;
// The advice, from x 5 to the sound-off mark at 454.
constexpr std::size_t kAdviceGlyphs = 26;
// A row across the whole table, a glyph's width clear of each edge (the page of keys' title and footer).
constexpr std::size_t kRowGlyphsAcross = 45;
// The sound-off mark on the bottom line, between the credit line (its glyphs end at x 426) and the next
// seat's hand above the clock (x 610 on): as far from the credit line as it can be, so that it does not
// read as part of it.
constexpr int kSoundOffX = 454;
// The advice for a refused selection stands in the credit line's place, a pixel lower, clear of the
// player's hand.
constexpr int kAdviceX = 5;
constexpr int kAdviceDrop = 1;
// The turn mark stands this far from a seat's name (from the pen after its last glyph, or before its first).
constexpr int kTurnMarkGap = 3;

void DrawAt(const Surface& picture, BackBuffer& back, float x, float y) {
  modVBDX::BltClipped(picture, back, modVBDX::WholeSurface, modVBDX::RoundToPixel(x),
                      modVBDX::RoundToPixel(y), true);
}

void Write(modVBDX::clsDXBitmapFont& font, BackBuffer& back, int x, int y, std::string_view text) {
  font.X = static_cast<float>(x);
  font.Y = static_cast<float>(y);
  font.DrawText(back, text, true);
}

// Every place holds a known number of glyphs: a longer text is shortened with the font's ellipsis.
void WriteFitted(modVBDX::clsDXBitmapFont& font, BackBuffer& back, int x, int y, std::string_view text,
                 std::size_t glyphs) {
  Write(font, back, x, y, FitGlyphs(text, glyphs, font.Ellipsis()));
}

// The same centred on `centre`.
void WriteCentredFitted(modVBDX::clsDXBitmapFont& font, BackBuffer& back, int centre, int y, std::string_view text,
                        std::size_t glyphs) {
  const std::string fitted = FitGlyphs(text, glyphs, font.Ellipsis());
  Write(font, back, centre - static_cast<int>(CharacterCount(fitted)) * kGlyphAdvance / 2, y, fitted);
}

// A ring picture round a card: it is larger than the card by the same margin on every side. Round a card
// of the player's hand it would run into the text of the bottom line (the clock's row), so it ends above
// that row, open at the bottom.
void DrawRing(const Surface& ring, const Game& game, const Assets& assets, BackBuffer& back,
              const CardRecord& card) {
  const float margin = static_cast<float>(ring.Width() - assets.CardBackSurface.Width()) / 2;
  const int x = modVBDX::RoundToPixel(card.X - margin);
  const int y = modVBDX::RoundToPixel(card.Y - margin);
  const int height = std::min(ring.Height(), game.Layout.ClockY() - 1 - y);
  if (height <= 0) return;
  modVBDX::BltClipped(ring, back, modVBDX::Rect{0, 0, ring.Width(), height}, x, y, true);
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
    DrawRing(assets.Aids.FocusFrame, game, assets, back, game.HandCards[0][a.FocusHand]);
  }
  if (a.FocusTable >= 0 && a.FocusTable < game.TableCount && game.TableCards[a.FocusTable].Visible) {
    DrawRing(assets.Aids.FocusFrame, game, assets, back, game.TableCards[a.FocusTable]);
  }
}

// The card just played, while it still lies on the table.
void DrawPlayedOutline(const Game& game, const Assets& assets, BackBuffer& back) {
  if (game.Aids.LastPlayedCode == kNoCard) return;
  for (int i = 0; i < game.TableCount; ++i) {
    const CardRecord& r = game.TableCards[i];
    if (r.Visible && r.Code == game.Aids.LastPlayedCode) {
      DrawRing(assets.Aids.PlayedFrame, game, assets, back, r);
    }
  }
}

// A seat is on turn from the first play of a hand to its last; not while cards are dealt.
bool SeatOnTurn(const Game& game) {
  const std::string_view phase = game.GameState == "PAUSED" ? game.SavedState : game.GameState;
  return phase != "DEALING CARDS" && phase != "DEAL 4" && phase != "END OF MATCH" && game.CurrentSeat >= 0 &&
         game.CurrentSeat < 4;
}

// Where the turn mark stands: on the felt between the seat's hand and the middle of the table, above the
// two lower hands and below the two upper ones (whose cards are at most 153 pixels high); at a network
// table just after the seat's name, which stands there.
void TurnMarkPlace(const Game& game, const TableLines* lines, const Surface& mark, std::string_view ellipsis, int& x,
                   int& y) {
  const TableLayout& l = game.Layout;
  const int seat = game.CurrentSeat;
  const bool lower = l.DealY(seat) > l.ScreenH() / 2;
  y = lower ? l.DealY(seat) - mark.Height() - 1 : l.DealY(seat) + 155;
  x = l.DealX(seat) + 10;
  if (lines == nullptr) return;
  const SeatName name = SeatNameAt(game, *lines, seat, ellipsis);
  if (name.Text.empty()) return;
  const int length = static_cast<int>(CharacterCount(name.Text));
  x = name.MarkBefore ? name.X - mark.Width() - kTurnMarkGap : name.X + length * kGlyphAdvance + kTurnMarkGap;
}

// A side's name over its match score: at the score's column, or further left when a longer name would run
// off the right edge of the table.
void WriteSideName(modVBDX::clsDXBitmapFont& font, BackBuffer& back, int y, std::string_view name) {
  const int width = static_cast<int>(CharacterCount(name)) * kGlyphAdvance;
  Write(font, back, std::min(kScoreX, back.Width() - width - 2), y, name);
}

void DrawMatchScore(const Game& game, Assets& assets, BackBuffer& back) {
  modVBDX::clsDXBitmapFont& font = assets.FontDeluxe;
  // TRANSLATORS: the user's side, over its match score at the table's right edge (four letters fit).
  WriteSideName(font, back, kScoreY, C_("match score", "WE"));
  Write(font, back, kScoreX, kScoreY + 25, Pad(4, game.MatchWe));
  // TRANSLATORS: the other side, over its match score at the table's right edge (four letters fit).
  WriteSideName(font, back, kScoreY + 58, C_("match score", "THEY"));
  Write(font, back, kScoreX, kScoreY + 83, Pad(4, game.MatchThey));
}

// What the table waits for, in one row centred on the strip between the lower hands; "PAUSED" while the
// game is paused.
void DrawStatus(const Game& game, Assets& assets, BackBuffer& back) {
  const std::string text =
      // TRANSLATORS: the status line, as every text of GuideStatusText: 23 letters at most.
      game.Paused && game.Aids.Guides ? std::string(_("PAUSED")) : GuideStatusText(game.Aids);
  modVBDX::clsDXBitmapFont& font = assets.FontDeluxe;
  const std::string fitted = FitGlyphs(text, kStatusGlyphs, font.Ellipsis());
  const int width = static_cast<int>(CharacterCount(fitted)) * kGlyphAdvance;
  Write(font, back, (kStatusLeft + kStatusRight - width) / 2, kStatusY, fitted);
}

// All sound off: a mark of its own on the bottom line, paused or not.
void DrawSoundOffMark(const Game& game, Assets& assets, BackBuffer& back) {
  if (!game.Aids.SoundOff) return;
  WriteFitted(assets.FontDeluxe, back, kSoundOffX, game.Layout.ClockY(),
              // TRANSLATORS: a mark on the table's bottom line while all sound is off: nine letters at most.
              _("Sound off"), kSoundOffGlyphs);
}

// The page of keys: key names in one column, what they do in the next. The longer the longest key name, the
// less room the meanings have: about 25 letters.
constexpr std::array<std::pair<const char*, const char*>, 14> kKeyLines = {{
    {N_("Escape"), N_("leave the game")},
    {"P", N_("pause and resume")},
    {"F1", N_("show these keys")},
    {N_("F11, Alt+Enter"), N_("full screen or window")},
    {"M", N_("all sound off or on")},
    {"H", N_("hint: what can capture")},
    {"G", N_("guides on the table")},
    {N_("Left, Right"), N_("choose a card to play")},
    {"1, 2, 3", N_("choose a card to play")},
    {N_("Enter, Space"), N_("play it; next hand")},
    {N_("Arrows, Tab"), N_("choose a table card")},
    {N_("Space"), N_("select or deselect it")},
    {N_("Left click"), N_("play, select, next hand")},
    {N_("Right click"), N_("deselect a table card")},
}};
constexpr int kKeysLeft = 60;
// A key name holds at most this many glyphs; a longer one is shortened, so the meanings keep their room.
constexpr std::size_t kKeyGlyphs = 16;

}  // namespace

std::vector<std::pair<std::string, std::string>> KeysPageRows() {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto& [key, meaning] : kKeyLines) rows.emplace_back(_(key), _(meaning));
  return rows;
}

int KeysPageMeaningsLeft() {
  // The meanings start three glyphs after the longest key name as the language writes it, so that a clear
  // gap parts the columns.
  std::size_t longest = 0;
  for (const auto& line : kKeyLines) longest = std::max(longest, CharacterCount(_(line.first)));
  longest = std::min(longest, kKeyGlyphs);
  return kKeysLeft + static_cast<int>(longest + 3) * kGlyphAdvance;
}

std::string SingleCardReason(int value) {
  static constexpr std::array<std::string_view, 11> kRanks = {"?", "A", "2", "3", "4", "5",
                                                              "6", "7", "J", "Q", "K"};
  const std::string_view rank = value >= 1 && value <= 10 ? kRanks[value] : kRanks[0];
  // TRANSLATORS: %s is a card's rank (A, 2 to 7, J, Q, K): a single table card of the played card's value
  // must be taken rather than a sum. The status line holds 23 letters in a row, or two rows.
  return Printf(_("Single %s must be taken"), std::string(rank).c_str());
}

std::string GuideStatusText(const PlayerAids& aids) {
  switch (aids.Status) {
    case GuideStatus::None:
      return "";
    case GuideStatus::YourTurn:
      // TRANSLATORS: the status line: 23 letters at most.
      return _("Your turn");
    case GuideStatus::NoCapture:
      return _("No card can capture");
    case GuideStatus::ChooseCards:
      // TRANSLATORS: the sum of the table cards chosen so far, of the played card's value.
      return Printf(_("Choose cards: %d of %d"), aids.StatusSum, aids.StatusValue);
    case GuideStatus::AceTakesTable:
      // Any click, or Space or Enter, takes the table with the ace.
      return aids.FocusShown ? _("Space: ace takes all") : _("Click: ace takes all");
    case GuideStatus::SingleMustGo:
      return SingleCardReason(aids.SingleToTake);
    case GuideStatus::SumTooHigh:
      // TRANSLATORS: the sum of the chosen table cards is more than the played card's value.
      return Printf(_("%d is more than %d"), aids.StatusSum, aids.StatusValue);
  }
  return "";
}

std::string GuideAdviceText(const PlayerAids& aids) {
  if (aids.Status != GuideStatus::SumTooHigh && aids.Status != GuideStatus::SingleMustGo) return "";
  // A further card only makes the sum larger: the way out is to take a card out of the selection, with
  // the right button, or with Space on a selected card once the keys are in use.
  // TRANSLATORS: on the bottom line, in the credit line's place: 26 letters at most.
  return aids.FocusShown ? _("Space puts a card back") : _("Right-click to put back");
}

std::vector<std::string> StatusRows(std::string_view text, std::string_view ellipsis) {
  if (text.empty()) return {};
  const std::size_t length = CharacterCount(text);
  if (length <= kStatusGlyphs) return {std::string(text)};
  // Two rows as even as they can be, each within the strip; the first such break from the left.
  std::size_t best = std::string_view::npos;
  std::size_t bestLonger = length;
  for (std::size_t space = text.find(' '); space != std::string_view::npos; space = text.find(' ', space + 1)) {
    const std::size_t before = CharacterCount(text.substr(0, space));
    const std::size_t longer = std::max(before, length - before - 1);
    if (longer <= kStatusGlyphs && longer < bestLonger) {
      best = space;
      bestLonger = longer;
    }
  }
  // Too long for two even rows, or an unbroken word: the rows as full as they go, the last shortened.
  if (best == std::string_view::npos) return WrapGlyphs(text, kStatusGlyphs, 2, ellipsis);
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
  DrawMatchScore(game, assets, back);
  DrawStatus(game, assets, back);
  DrawSoundOffMark(game, assets, back);
}

void DrawTurnMark(const Game& game, const TableLines* lines, Assets& assets, BackBuffer& back) {
  if (!game.Aids.Guides || !SeatOnTurn(game)) return;
  const Surface& mark = assets.Aids.TurnMark;
  int x = 0;
  int y = 0;
  TurnMarkPlace(game, lines, mark, assets.FontDeluxe.Ellipsis(), x, y);
  DrawAt(mark, back, static_cast<float>(x), static_cast<float>(y));
}

bool DrawAdviceLine(const Game& game, Assets& assets, BackBuffer& back) {
  if (!game.Aids.Guides || game.Paused || game.Aids.HelpShown || game.GameState == "END OF MATCH") return false;
  const std::string advice = GuideAdviceText(game.Aids);
  if (advice.empty()) return false;
  WriteFitted(assets.FontDeluxe, back, kAdviceX, game.Layout.ClockY() + kAdviceDrop, advice, kAdviceGlyphs);
  return true;
}

void DrawKeysPage(const Game& game, Assets& assets, BackBuffer& back) {
  (void)game;
  modVBDX::BltClipped(assets.BackgroundSurface, back, modVBDX::WholeSurface, 0, 0, false);
  modVBDX::clsDXBitmapFont& font = assets.FontDeluxe;
  const int screenMiddle = back.Width() / 2;
  // TRANSLATORS: the title of the page of keys (F1).
  const std::string_view title = _("KEYS");
  WriteCentredFitted(font, back, screenMiddle, 30, title, kRowGlyphsAcross);
  const int meaningsLeft = KeysPageMeaningsLeft();
  // The meanings run to the table's right edge, a glyph's width short of it.
  const std::size_t meaningGlyphs =
      static_cast<std::size_t>(std::max(0, (back.Width() - kGlyphAdvance - meaningsLeft) / kGlyphAdvance));
  int y = 80;
  for (const auto& [key, meaning] : KeysPageRows()) {
    WriteFitted(font, back, kKeysLeft, y, key, kKeyGlyphs);
    WriteFitted(font, back, meaningsLeft, y, meaning, meaningGlyphs);
    y += 30;
  }
  const std::string_view footer = _("Any key or click goes back to the game");
  WriteCentredFitted(font, back, screenMiddle, 520, footer, kRowGlyphsAcross);
}

}  // namespace quindora
