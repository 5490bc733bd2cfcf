// UTF-8 as every text of the game is held: decoding one character at a time, counting characters, and
// cutting only between characters. Plain C++, shared by the bitmap font, the table's name cleaning and the
// pack builder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quindora::utf8 {

// One step through a text: the character at a position and how many bytes it takes. A malformed
// sequence (a stray continuation byte, an overlong form, a surrogate, a value past U+10FFFF, or a
// sequence cut short) is one invalid step over its longest well-formed start, at least one byte, so the
// next step always begins at a byte not yet read and never runs past the end.
struct Step {
  char32_t Code = 0;      // the character; 0 for an invalid step
  std::size_t Bytes = 0;  // 1 to 4; 0 only at the end of the text
  bool Valid = false;
};
Step Decode(std::string_view text, std::size_t at);

// Characters in `text`, an invalid step counting as one (the font draws one placeholder for it).
std::size_t Length(std::string_view text);

// The first `characters` characters of `text` (all of it when it has no more), cut between characters.
std::string_view Prefix(std::string_view text, std::size_t characters);

// Appends `code` (a valid scalar value) in UTF-8.
void Append(std::string& out, char32_t code);

// The small letter of a capital, for comparing names without regard to letter case: ASCII, Latin-1,
// Œ and Ÿ, and Greek (the final sigma compares as σ); other characters as they are.
char32_t FoldCase(char32_t code);
// `text` with every character folded; invalid bytes are kept as they are.
std::string FoldCase(std::string_view text);

}  // namespace quindora::utf8
