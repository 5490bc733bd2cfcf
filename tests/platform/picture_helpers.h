// Small pictures made in memory for the platform tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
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

}  // namespace quindora::modVBDX::testing
