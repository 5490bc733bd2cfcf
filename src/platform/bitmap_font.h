// The bitmap font: a sheet of fixed-size character cells, drawn cell by cell onto the back buffer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/back_buffer.h"
#include "platform/errors.h"
#include "platform/surface.h"

namespace quindora::modVBDX {

// One font object: a sheet and a pen position. Cell n of the sheet (reading order, `Columns` cells
// per row) holds the character with code n + 32. The game keeps several objects on one sheet so
// that each line of text keeps its own position; they may share one decoded sheet (and its colour key).
// Texts are UTF-8. Beside the ASCII sheet a font may have a wider sheet, laid out as glyph_set.h says,
// for the letters and punctuation of other languages. A character the font lacks (an invalid byte
// too) is drawn as a placeholder: the wider sheet's, or "?" while there is no wider sheet.
class clsDXBitmapFont {
 public:
  // Pen position of the next DrawText, in back-buffer pixels; rounded (halves to even) per glyph.
  float X = 0;
  float Y = 0;

  // Asset loading: loads the sheet and sets the cell size and the cells per row. A failure names
  // "clsDXBitmapFont.CreateSpriteFromFile" and leaves the object as it was.
  [[nodiscard]] std::optional<Fault> CreateSpriteFromFile(const std::filesystem::path& strFile, int intWidth,
                                                          int intHeight, int Colums);
  // Tests and tools: the same from a picture already in memory.
  void CreateSpriteFromSurface(Surface sheet, int intWidth, int intHeight, int Colums);
  // Asset loading, for another object on a sheet already loaded: shares `other`'s decoded sheet (the
  // same file decoded once), with its own cell layout and pen.
  void CreateSpriteFromFont(const clsDXBitmapFont& other, int intWidth, int intHeight, int Colums);
  // Asset loading, after the sheet: 1 black, 2 magenta transparent; any other value does nothing.
  // Keys the wider sheet too, when there is one.
  void SetTransColor(int color);

  // Asset loading, when the pack has it: the wider sheet, with the same cell size as the ASCII sheet.
  // A failure names "clsDXBitmapFont.CreateWideFromFile" and leaves the font without one.
  [[nodiscard]] std::optional<Fault> CreateWideFromFile(const std::filesystem::path& file);
  // Tests and tools: the same from a picture already in memory.
  void CreateWideFromSurface(Surface sheet);
  // Whether the wider sheet is loaded: without it only ASCII is drawn, every other character as "?".
  bool HasWideGlyphs() const { return wide_ && !wide_->Empty(); }
  // The mark of a shortened text: "…" where the font draws it, else three full stops.
  std::string_view Ellipsis() const { return HasWideGlyphs() ? "\u2026" : "..."; }

  // Table and score drawing: draws `text` (UTF-8) with its first character at (X, Y); every
  // character, the space too, advances by the cell width minus 2. Sets TextWidth.
  void DrawText(BackBuffer& target, std::string_view text, bool transparent);

  // (characters + 1) x (cell width - 2) after the last DrawText.
  std::int32_t TextWidth() const { return text_width_; }
  std::int32_t CellWidth() const { return cell_width_; }
  std::int32_t CellHeight() const { return cell_height_; }
  std::int32_t Columns() const { return columns_; }
  const Surface& GlyphSurface() const { return *sheet_; }
  // The sheet itself, shared with fonts made from this one: resampled for the table's scale.
  Surface& Sheet() { return *sheet_; }
  // The wider sheet, shared like the ASCII one; empty when the font has none.
  Surface& WideSheet() { return *wide_; }
  // Reload after a lost display.
  [[nodiscard]] std::optional<Fault> Rebuild();

 private:
  // Draws cell `cell` of `sheet` at (x, Y); a cell that does not lie wholly on the sheet is not drawn.
  void DrawGlyph(BackBuffer& target, const Surface& sheet, int cell, float x, bool transparent);
  // Draws one decoded character at x.
  void DrawCharacter(BackBuffer& target, char32_t code, bool valid, float x, bool transparent);

  std::shared_ptr<Surface> sheet_ = std::make_shared<Surface>();
  std::shared_ptr<Surface> wide_ = std::make_shared<Surface>();
  std::int32_t cell_width_ = 0;
  std::int32_t cell_height_ = 0;
  std::int32_t columns_ = 0;
  std::int16_t glyph_index_ = 0;
  std::int32_t text_width_ = 0;
};

// A pen coordinate as drawn: rounded to the nearest whole pixel, halves to even, as a 16-bit value.
std::int16_t RoundToPixel(float value);

}  // namespace quindora::modVBDX
