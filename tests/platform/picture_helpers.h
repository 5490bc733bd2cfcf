// Small pictures made in memory for the platform tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace quindora::modVBDX::testing {

// A width x height picture whose pixel (x, y) is colour(x, y).
inline Surface MakePicture(int width, int height, const std::function<std::uint16_t(int, int)>& colour) {
  std::vector<std::uint16_t> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels.push_back(colour(x, y));
  }
  Surface surface;
  EXPECT_FALSE(CreateSurfaceFromPixels(surface, width, height, pixels).has_value());
  return surface;
}

// Every pixel different and none of them 0 or magenta, so a misplaced copy shows.
inline std::uint16_t Numbered(int x, int y) { return static_cast<std::uint16_t>(1 + x + 64 * y); }

// The bytes of a 24-bit BMP file claiming width x height (a negative height: rows stored top down), its
// headers followed by `pixels` as they stand, however many or few.
inline std::string Bmp24(std::int32_t width, std::int32_t height, const std::string& pixels = {}) {
  std::string bmp = "BM";
  const auto put = [&bmp](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bmp += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(static_cast<std::uint32_t>(54 + pixels.size()), 4);  // file size
  put(0, 4);                                               // reserved
  put(54, 4);                                              // pixel offset
  put(40, 4);                                              // info header length
  put(static_cast<std::uint32_t>(width), 4);
  put(static_cast<std::uint32_t>(height), 4);
  put(1, 2);   // planes
  put(24, 2);  // bits per pixel
  put(0, 4);   // plain rows
  bmp.append(20, '\0');
  return bmp + pixels;
}

}  // namespace quindora::modVBDX::testing
