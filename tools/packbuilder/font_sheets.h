// The three bitmap font sheets: hand-written ink, clock digits, and a decorated face for the credit line.
#pragma once

#include "raster.h"

namespace packbuilder {

// Sheet layout the game's font reader expects: 19 x 27 cells, 20 to a row, cell n holds code n + 32.
// A sheet drawn at a larger scale multiplies the cells and every glyph's place in them, so shown at the
// standard size it lines up with the standard sheet.
inline constexpr int kFontCellW = 19;
inline constexpr int kFontCellH = 27;
inline constexpr int kFontColumns = 20;
inline constexpr int kFontRows = 5;
inline constexpr int kFontAdvance = kFontCellW - 2;
inline constexpr int kFontFirstCode = 32;
inline constexpr int kFontLastCode = 126;

// Which sheet of a face: the ASCII one (codes 32 to 126), or the wider one for other languages (the
// placeholder and the characters of i18n/glyph_set.h, 20 x 10 cells of the same size).
enum class FontSheet { Ascii, Wide };

// Ink matted on the score sheet's `paper`.
Picture DrawHandwritingFont(Rgb paper, int scale = 1, FontSheet which = FontSheet::Ascii);
// Lit segments with a soft glow, matted against `felt` (the felt under the clock). On the wider sheet a
// letter shows as the ASCII letter it looks like.
Picture DrawDigitFont(Rgb felt, int scale = 1, FontSheet which = FontSheet::Ascii);
// Gilded letters with a dark edge, matted against `felt` (the felt under the credit line).
Picture DrawDeluxeFont(Rgb felt, int scale = 1, FontSheet which = FontSheet::Ascii);

}  // namespace packbuilder
