// The score sheet written over the score-page picture at the end of a match.
#include <algorithm>
#include <string>

#include "i18n/i18n.h"
#include "render/table_renderer.h"
#include "render/text_fit.h"

namespace quindora {
namespace {

// A line of the sheet holds this many glyphs from where the lines start (x 213) to the paper's right edge
// (x 628), a margin left.
constexpr std::size_t kLineGlyphs = 23;

// Sets a line's pen and writes its text, shortened with the font's ellipsis where the paper ends.
void WriteLine(modVBDX::clsDXBitmapFont& font, modVBDX::BackBuffer& back, int x, int y,
               const std::string& text) {
  font.X = static_cast<float>(x);
  font.Y = static_cast<float>(y);
  font.DrawText(back, FitGlyphs(text, kLineGlyphs, font.Ellipsis()), true);
}

// A row's name as the language writes it, filled with spaces to the six characters before the numbers.
std::string RowName(const char* name, std::string_view ellipsis) {
  // A longer name is shortened, so the numbers keep their columns.
  std::string text = FitGlyphs(_(name), 6, ellipsis);
  const std::size_t length = CharacterCount(text);
  if (length < 6) text.append(6 - length, ' ');
  return text;
}

// The match's result as the rules set it, in English (the JSON lines carry it so), shown in the language.
std::string ShownResult(const std::string& result) {
  static constexpr const char* kResults[] = {N_("We Won!"), N_("We lost!")};
  for (const char* known : kResults) {
    if (result == known) return _(known);
  }
  return result;  // no result yet: the empty text, which gettext would take for the catalogue's header
}

// Two numbers in the columns of the five count lines.
std::string Counts(int we, int they) { return Pad(2, we) + Pad(5, they); }
// Two numbers in the columns of the hand and total lines.
std::string Totals(int we, int they) { return Pad(7, we) + Pad(5, they); }

}  // namespace

std::string Pad(int width, int value) {
  const std::string digits = std::to_string(value);
  const int spaces = width - static_cast<int>(digits.size());
  return std::string(static_cast<std::size_t>(std::max(spaces, 0)), ' ') + digits;
}

void DrawScorePage(const Game& game, Assets& assets, modVBDX::BackBuffer& back) {
  const TableLayout& l = game.Layout;
  auto& fonts = assets.FontHandParkerSet;  // line k writes with font object k
  const std::string_view ellipsis = fonts[0].Ellipsis();
  // The head names the two columns of numbers, each side's name where its column starts.
  // TRANSLATORS: the score sheet's head over the user's column of numbers (two or three letters fit).
  const std::string we = C_("score sheet", "We");
  // TRANSLATORS: the score sheet's head over the other side's column of numbers (four letters fit).
  const std::string they = C_("score sheet", "They");
  // TRANSLATORS: the score sheet's rows: six characters at most with the colon, the numbers follow.
  const std::string lines[6] = {
      "  " + we + "  )    " + they + "   ",
      RowName(N_("Cards:"), ellipsis) + Counts(game.WeCount, game.TheyCount),
      RowName(N_("Coins:"), ellipsis) + Counts(game.WeScore.CoinsCount, game.TheyScore.CoinsCount),
      // TRANSLATORS: the seven of coins, on the score sheet.
      RowName(N_("7coin:"), ellipsis) + Counts(game.WeScore.SevenOfCoins, game.TheyScore.SevenOfCoins),
      RowName(N_("Prime:"), ellipsis) + Counts(game.WeScore.PrimeTotal, game.TheyScore.PrimeTotal),
      // TRANSLATORS: the sweeps, on the score sheet: the game's name for a sweep.
      RowName(N_("Velmo:"), ellipsis) + Counts(game.WeScore.Sweeps, game.TheyScore.Sweeps),
  };
  for (int k = 0; k <= 5; ++k) {
    WriteLine(fonts[k], back, l.ScoreX() - 60, l.ScoreLineHeight() * k + l.ScoreY(), lines[k]);
  }

  // One line per hand, the newest right under "Velmo:", older ones below it. Objects beyond the ten
  // loaded ones are not needed: every text is drawn right after its pen is set, so a later line may
  // reuse object 10.
  const int hands = std::clamp(game.HandNo, 0, static_cast<int>(game.HistWe.size()));
  for (int k = 6; k <= hands + 5; ++k) {
    const int h = k - 6;
    WriteLine(fonts[std::min(k, 10)], back, l.ScoreX() - 40,
              l.ScoreLineHeight() * (hands + 11 - k) + l.ScoreY(), Totals(game.HistWe[h], game.HistThey[h]));
  }

  WriteLine(fonts[9], back, l.ScoreTotalX() - 40, l.ScoreTotalY(), Totals(game.MatchWe, game.MatchThey));
  WriteLine(fonts[10], back, l.ResultX() - 60, l.ResultY(), ShownResult(game.ResultText));
}

}  // namespace quindora
