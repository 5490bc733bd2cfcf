// The characters of the wider font sheets beyond ASCII, in their cell order: what the pack builder draws
// and what the bitmap font looks up. Plain C++, shared by both.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace quindora {

// The wider sheets keep the ASCII sheets' cells (19 x 27, 20 to a row); their cell 0 holds the
// placeholder drawn for a character the font lacks, cell 1 on the characters below in this order.
inline constexpr int kWideSheetColumns = 20;
inline constexpr int kWideSheetRows = 10;

struct GlyphRange {
  char32_t First;
  char32_t Last;
};

// The letters and punctuation of English, French, German, Spanish, Portuguese, Italian and Greek
// (monotonic) beyond ASCII. Appending a range keeps every earlier cell where it was; changing the order
// moves them, and the pack and the game must then be rebuilt together.
inline constexpr std::array<GlyphRange, 16> kWideGlyphRanges = {{
    {0x00A0, 0x00FF},  // Latin-1: no-break space, « » ¿ ¡ · ° and the accented letters
    {0x0152, 0x0153},  // Œ œ
    {0x0178, 0x0178},  // Ÿ
    {0x037E, 0x037E},  // the Greek question mark
    {0x0384, 0x038A},  // tonos, dialytika with tonos, Ά, the ano teleia, Έ Ή Ί
    {0x038C, 0x038C},  // Ό
    {0x038E, 0x03A1},  // Ύ Ώ ΐ and the capitals Α to Ρ
    {0x03A3, 0x03CE},  // the capitals Σ to Ω, Ϊ Ϋ, the small letters with and without accents, final ς
    {0x2009, 0x2009},  // thin space
    {0x2013, 0x2014},  // en and em dash
    {0x2018, 0x201A},  // ‘ ’ ‚
    {0x201C, 0x201E},  // “ ” „
    {0x2022, 0x2022},  // bullet
    {0x2026, 0x2026},  // …
    {0x2039, 0x203A},  // ‹ ›
    {0x202F, 0x202F},  // narrow no-break space, as French sets before : ; ! ? and inside « »
}};

inline constexpr char32_t kEllipsis = 0x2026;

// How many characters the ranges hold.
constexpr int WideGlyphCount() {
  int n = 0;
  for (const GlyphRange& r : kWideGlyphRanges) n += static_cast<int>(r.Last - r.First + 1);
  return n;
}
static_assert(1 + WideGlyphCount() <= kWideSheetColumns * kWideSheetRows, "the wider sheet is too small");

// The cell of `code` on a wider sheet; nullopt when the sheet has no glyph for it (ASCII included).
constexpr std::optional<int> WideCell(char32_t code) {
  int cell = 1;
  for (const GlyphRange& r : kWideGlyphRanges) {
    if (code >= r.First && code <= r.Last) return cell + static_cast<int>(code - r.First);
    cell += static_cast<int>(r.Last - r.First + 1);
  }
  return std::nullopt;
}

// A character as a player's name holds it: ASCII from space to tilde and what the wider sheets draw,
// every kind of blank as a space; nullopt for what a name cannot hold (control characters, the soft
// hyphen, anything the fonts do not draw).
constexpr std::optional<char32_t> AsNameCharacter(char32_t code) {
  if (code == 0xA0 || code == 0x2009 || code == 0x202F) return U' ';
  if (code >= 32 && code <= 126) return code;
  if (code == 0xAD || !WideCell(code)) return std::nullopt;
  return code;
}

// The character in `cell` of a wider sheet; 0 for the placeholder's cell and for cells past the last.
constexpr char32_t WideCellCode(int cell) {
  int first = 1;
  for (const GlyphRange& r : kWideGlyphRanges) {
    const int count = static_cast<int>(r.Last - r.First + 1);
    if (cell >= first && cell < first + count) return r.First + static_cast<char32_t>(cell - first);
    first += count;
  }
  return 0;
}

}  // namespace quindora
