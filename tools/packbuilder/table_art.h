// The table's own pictures: the felt background, the score sheet and its ruled lines, the mouse pointer.
#pragma once

#include "art_util.h"
#include "raster.h"

namespace packbuilder {

// Where the game draws the score sheet and its ruling lines (back-buffer pixels).
inline constexpr int kScoreSheetX = 156;
inline constexpr int kScoreSheetY = 4;
inline constexpr int kHorzLineX = 223;
inline constexpr int kHorzLineYs[] = {117, 273, 430};
inline constexpr int kVertLineX = 366;
inline constexpr int kVertLineY = 64;
// The score sheet's text: first line at y 94, one line every 31 pixels; totals and result further down.
inline constexpr int kScoreTextX = 213;
inline constexpr int kScoreTextY = 94;
inline constexpr int kScoreLineHeight = 31;
inline constexpr int kScoreTotalY = 438;
inline constexpr int kScoreResultY = 469;

// Colours the fonts are matted against: the paper of the score sheet, and the felt near the bottom edge
// where the clock and the credit line are drawn.
inline constexpr Colour kPaper = Hex(0xfbf6e6);
inline constexpr Colour kInk = Hex(0x1b2a63);

// Every picture is drawn at `scale` times the size given here (1 for the standard pack).

// 800 x 600, opaque (stored as JPEG).
Picture DrawFelt(int scale = 1);
// Average colour in a rectangle of the picture's own pixels, for matting text drawn there.
Rgb AverageColour(const Picture& picture, int x, int y, int w, int h);

// The score sheet as it lies on the felt at (kScoreSheetX, kScoreSheetY): its shadow is baked from
// the felt underneath, so it needs the felt picture of the same scale.
Picture DrawScoreSheet(const Picture& felt, int scale = 1);
// The paper colour under the writing, which the ink of the rules and the hand-written font is matted on.
Rgb ScoreSheetPaper(const Picture& sheet, int scale = 1);
Picture DrawHorizontalRule(Rgb paper, int scale = 1);
Picture DrawVerticalRule(Rgb paper, int scale = 1);
// 32 x 32 pointer with its tip on pixel (16, 16) (at a larger scale, on that pixel's block).
Picture DrawPointer(int scale = 1);

}  // namespace packbuilder
