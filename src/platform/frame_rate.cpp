// The frames-per-second figure and the sine/cosine tables.
#include "platform/frame_rate.h"

#include <cmath>

namespace quindora::modVBDX {

float FrameCounter::Tick(double nowSeconds) {
  if (!started_) {  // the first frame only starts the clock of the first measurement
    started_ = true;
    last_ = nowSeconds;
    return fps_;
  }
  if (count_ < kFramesPerMeasure) ++count_;
  if (count_ < kFramesPerMeasure) return fps_;
  // When 30 frames fit in one clock tick the count waits at 30 for the clock to move on, so it
  // never runs out of range and the figure is measured again on the next frame.
  if (nowSeconds > last_) {
    fps_ = static_cast<float>(count_ / (nowSeconds - last_));
    last_ = nowSeconds;
    count_ = 0;
  }
  return fps_;
}

TrigTables InitTrigTables() {
  TrigTables tables;
  for (int i = 0; i < 360; ++i) {
    const float angle = static_cast<float>(i) * 3.14159f / 180.0f;
    tables.CosTable[i] = std::cos(angle);
    tables.SinTable[i] = std::sin(angle);
  }
  return tables;
}

}  // namespace quindora::modVBDX
