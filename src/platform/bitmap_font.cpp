// The bitmap font: UTF-8 decoding, cell lookup, the fixed advance and rounding of the pen position.
#include "platform/bitmap_font.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "i18n/glyph_set.h"
#include "i18n/utf8.h"

namespace quindora::modVBDX {

// Draws UTF-8 text onto the back buffer cell by cell, from an ASCII sheet and an optional wider
// sheet. DrawText decodes each character and places it a fixed advance along from X. DrawCharacter
// picks the sheet and the cell, and DrawGlyph works out the cell's rectangle and passes it to
// BltClipped. Pen positions go through RoundToPixel, which gives 0 for NaN and otherwise rounds in
// the current rounding mode, clamped to the 16-bit range. Sheets are held by shared pointers, so
// fonts made with CreateSpriteFromFont share one sheet's colour key and Rebuild.
std::int16_t RoundToPixel(float value) {
  constexpr float kLow = std::numeric_limits<std::int16_t>::min();
  constexpr float kHigh = std::numeric_limits<std::int16_t>::max();
  if (std::isnan(value)) return 0;
  return static_cast<std::int16_t>(std::clamp(std::nearbyint(value), kLow, kHigh));
}

std::optional<Fault> clsDXBitmapFont::CreateSpriteFromFile(const std::filesystem::path& strFile, int intWidth,
                                                           int intHeight, int Colums) {
  Surface sheet;
  if (auto fault = CreateSurfaceFromFile(sheet, strFile, "clsDXBitmapFont.CreateSpriteFromFile"))
    return fault;
  // The sheet is moved in only after loading succeeded, so a failed load leaves the previous sheet
  // and cell layout untouched.
  CreateSpriteFromSurface(std::move(sheet), intWidth, intHeight, Colums);
  return std::nullopt;
}

void clsDXBitmapFont::CreateSpriteFromSurface(Surface sheet, int intWidth, int intHeight, int Colums) {
  sheet_ = std::make_shared<Surface>(std::move(sheet));
  cell_width_ = intWidth;
  cell_height_ = intHeight;
  columns_ = Colums;
}

void clsDXBitmapFont::CreateSpriteFromFont(const clsDXBitmapFont& other, int intWidth, int intHeight,
                                           int Colums) {
  // Only the pointers are copied, so keying or rebuilding through either font changes the sheet
  // both of them draw.
  sheet_ = other.sheet_;
  wide_ = other.wide_;
  cell_width_ = intWidth;
  cell_height_ = intHeight;
  columns_ = Colums;
}

std::optional<Fault> clsDXBitmapFont::CreateWideFromFile(const std::filesystem::path& file) {
  Surface sheet;
  if (auto fault = CreateSurfaceFromFile(sheet, file, "clsDXBitmapFont.CreateWideFromFile")) return fault;
  CreateWideFromSurface(std::move(sheet));
  return std::nullopt;
}

void clsDXBitmapFont::CreateWideFromSurface(Surface sheet) { wide_ = std::make_shared<Surface>(std::move(sheet)); }

void clsDXBitmapFont::SetTransColor(int color) {
  SetSurfaceColorKey(*sheet_, color);
  if (HasWideGlyphs()) SetSurfaceColorKey(*wide_, color);
}

std::optional<Fault> clsDXBitmapFont::Rebuild() {
  if (auto fault = sheet_->Rebuild()) return fault;
  if (HasWideGlyphs()) return wide_->Rebuild();
  return std::nullopt;
}

void clsDXBitmapFont::DrawText(BackBuffer& target, std::string_view text, bool transparent) {
  // With 16-pixel cells the advance is 14, so the third character (count 2) is drawn at X + 28.
  const std::int32_t advance = cell_width_ - 2;
  std::int32_t count = 0;
  // count advances once per decoded character, while at advances by the character's byte length.
  for (std::size_t at = 0; at < text.size(); ++count) {
    const utf8::Step step = utf8::Decode(text, at);
    DrawCharacter(target, step.Code, step.Valid, X + static_cast<float>(advance) * static_cast<float>(count),
                  transparent);
    at += step.Bytes;
  }
  // Three characters at advance 14 give 56, and an empty text still gives one advance.
  text_width_ = (count + 1) * advance;
}

void clsDXBitmapFont::DrawCharacter(BackBuffer& target, char32_t code, bool valid, float x, bool transparent) {
  // Printable ASCII maps straight to a cell: 'A' (65) is cell 33.
  if (valid && code >= 32 && code < 127) {
    glyph_index_ = static_cast<std::int16_t>(code - 32);
    DrawGlyph(target, *sheet_, glyph_index_, x, transparent);
    return;
  }
  // Anything else is looked up on the wider sheet; what it lacks (control characters and invalid
  // bytes too) gets the placeholder in its cell 0, or "?" while there is no wider sheet.
  if (!HasWideGlyphs()) {
    DrawGlyph(target, *sheet_, '?' - 32, x, transparent);
    return;
  }
  // An invalid byte, or a code that WideCell does not find, draws the placeholder in cell 0.
  const std::optional<int> cell = valid ? WideCell(code) : std::nullopt;
  DrawGlyph(target, *wide_, cell.value_or(0), x, transparent);
}

void clsDXBitmapFont::DrawGlyph(BackBuffer& target, const Surface& sheet, int cell_index, float x,
                                bool transparent) {
  if (cell_index < 0 || columns_ <= 0 || cell_width_ <= 0 || cell_height_ <= 0) return;
  Rect cell;
  // Cells run in reading order: cell 33 with 16 columns of 16 x 20 cells has Left 16 and Top 40.
  cell.Left = (cell_index % columns_) * cell_width_;
  cell.Top = (cell_index / columns_) * cell_height_;
  cell.Right = cell.Left + cell_width_;
  cell.Bottom = cell.Top + cell_height_;
  // A cell past the sheet's edge is skipped rather than clipped, so that character is left blank.
  if (cell.Right > sheet.Width() || cell.Bottom > sheet.Height()) return;
  BltClipped(sheet, target, cell, RoundToPixel(x), RoundToPixel(Y), transparent);
}

}  // namespace quindora::modVBDX
