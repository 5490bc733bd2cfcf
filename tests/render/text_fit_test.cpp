// Fitting texts into their places: by characters, never inside one; shortened with the font's ellipsis;
// wrapped at blanks into the rows a place has.
#include "render/text_fit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quindora {
namespace {

// The ellipsis as three UTF-8 bytes, which every expected result below counts as a single glyph.
constexpr const char* kEllipsis = "\xE2\x80\xA6";

// Worked cases: "Your turns" is ten glyphs, so nine keeps eight and adds the mark. "Your turn now"
// at six would keep "Your " but the blank before the mark is dropped, ending at five glyphs. Three
// stops cost three glyphs, leaving "Your t". With room for fewer glyphs than the mark has, the
// mark itself is shortened.
TEST(FitGlyphs, ShortensOnlyWhatDoesNotFit) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t glyphs;
    std::string ellipsis;
    std::string fitted;
  };
  const Case cases[] = {
      {"fits", "Your turn", 9, kEllipsis, "Your turn"},
      {"one too many", "Your turns", 9, kEllipsis, "Your tur\xE2\x80\xA6"},
      {"blank at the cut dropped", "Your turn now", 6, kEllipsis, "Your\xE2\x80\xA6"},
      {"three stops without the wider sheets", "Your turns", 9, "...", "Your t..."},
      // Characters, not bytes: ten Greek letters (20 bytes) fit ten glyphs; eleven are cut between letters.
      {"greek fits", "\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4\xCE\xB5\xCE\xB6\xCE\xB7\xCE\xB8\xCE\xB9\xCE\xBA", 10,
       kEllipsis, "\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4\xCE\xB5\xCE\xB6\xCE\xB7\xCE\xB8\xCE\xB9\xCE\xBA"},
      {"greek cut", "\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4", 3, kEllipsis, "\xCE\xB1\xCE\xB2\xE2\x80\xA6"},
      {"no room but the mark", "abc", 1, kEllipsis, kEllipsis},
      {"less room than three stops", "abcdef", 2, "...", ".."},
      {"nothing", "", 0, kEllipsis, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FitGlyphs(c.text, c.glyphs, c.ellipsis), c.fitted) << c.name;
}

// At ten glyphs a row, "Ann left the table" breaks at the last blank that fits, and a blank right
// after ten glyphs still breaks there. Text past the last row is dropped, and that row ends with
// the mark, "the table" plus one glyph making ten. A word wider than a row is cut hard, eight
// glyphs to a row, and "fährt" is five glyphs in six bytes.
TEST(WrapGlyphs, BreaksAtBlanksAndShortensTheLastRow) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t glyphs, rows;
    std::vector<std::string> wrapped;
  };
  const Case cases[] = {
      {"one row", "Ann left", 10, 2, {"Ann left"}},
      {"two rows", "Ann left the table", 10, 2, {"Ann left", "the table"}},
      {"blank right after a full row", "Ann leftxx the", 10, 2, {"Ann leftxx", "the"}},
      {"too long for two rows", "Ann left the table for good", 10, 2, {"Ann left", "the table\xE2\x80\xA6"}},
      {"a word longer than a row", "Donaudampfschiff fährt", 8, 3, {"Donaudam", "pfschiff", "f\xC3\xA4hrt"}},
      {"blanks trimmed", "  Ann  ", 10, 1, {"Ann"}},
      {"empty", "", 10, 2, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapGlyphs(c.text, c.glyphs, c.rows, kEllipsis), c.wrapped) << c.name;
}

}  // namespace
}  // namespace quindora
