// The bitmap font: cell lookup, the fixed advance and rounding of the pen position.
#include "platform/bitmap_font.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace quindora::modVBDX {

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
  sheet_ = other.sheet_;
  cell_width_ = intWidth;
  cell_height_ = intHeight;
  columns_ = Colums;
}

void clsDXBitmapFont::SetTransColor(int color) { SetSurfaceColorKey(*sheet_, color); }

void clsDXBitmapFont::DrawText(BackBuffer& target, std::string_view text, bool transparent) {
  const std::int32_t advance = cell_width_ - 2;
  for (std::size_t i = 0; i < text.size(); ++i) {
    glyph_index_ = static_cast<std::int16_t>(static_cast<unsigned char>(text[i]) - 32);
    DrawGlyph(target, X + static_cast<float>(advance) * static_cast<float>(i), transparent);
  }
  text_width_ = static_cast<std::int32_t>(text.size() + 1) * advance;
}

void clsDXBitmapFont::DrawGlyph(BackBuffer& target, float x, bool transparent) {
  if (glyph_index_ < 0 || columns_ <= 0 || cell_width_ <= 0 || cell_height_ <= 0) return;
  Rect cell;
  cell.Left = (glyph_index_ % columns_) * cell_width_;
  cell.Top = (glyph_index_ / columns_) * cell_height_;
  cell.Right = cell.Left + cell_width_;
  cell.Bottom = cell.Top + cell_height_;
  if (cell.Right > sheet_->Width() || cell.Bottom > sheet_->Height()) return;
  BltClipped(*sheet_, target, cell, RoundToPixel(x), RoundToPixel(Y), transparent);
}

}  // namespace quindora::modVBDX
