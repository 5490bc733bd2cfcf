// The frames-per-second figure and the sine/cosine tables: plain arithmetic, no SDL.
#pragma once

#include <array>
#include <cstdint>

namespace quindora::modVBDX {

// FrameRate's state: the figure is recomputed once every 30 frames from the time they took.
class FrameCounter {
 public:
  static constexpr std::int16_t kFramesPerMeasure = 30;
  // Once per frame, after the flip, with a clock in seconds; returns the current figure.
  float Tick(double nowSeconds);

 private:
  std::int16_t count_ = 0;
  bool started_ = false;
  double last_ = 0;
  float fps_ = 0;
};

// Cosine and sine of each whole degree, computed in single precision with pi as 3.14159.
struct TrigTables {
  std::array<float, 360> CosTable{};
  std::array<float, 360> SinTable{};
};
TrigTables InitTrigTables();

}  // namespace quindora::modVBDX
