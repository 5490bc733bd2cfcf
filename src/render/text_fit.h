// Fitting a text into the place it is drawn at: every place holds a known number of the font's
// fixed-width glyphs, in one row or a few; a longer text is wrapped at its blanks and what still does not
// fit is shortened with an ellipsis, so no text ever runs over what is drawn beside it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quindora {

// `text` in at most `glyphs` characters: as it is when it fits; else as many of its first characters as
// leave room for `ellipsis` (the font's: "…", or "..." without the wider sheets), blanks at the cut
// dropped, then the ellipsis. Never cuts inside a character.
std::string FitGlyphs(std::string_view text, std::size_t glyphs, std::string_view ellipsis);

// `text` in at most `rows` rows of at most `glyphs` characters: one row when it fits; else broken at
// blanks, each row as full as it can be; a word longer than a row is cut; the last row shortened by
// FitGlyphs when text is left over. No rows for an empty text.
std::vector<std::string> WrapGlyphs(std::string_view text, std::size_t glyphs, std::size_t rows,
                                    std::string_view ellipsis);

}  // namespace quindora
