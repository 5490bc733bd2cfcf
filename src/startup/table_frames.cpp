// The table's frames on the window: composing, presenting, and skipping what would not change.
#include "startup/table_frames.h"

#include "render/seat_lines.h"
#include "render/table_renderer.h"
#include "startup/rest_timing.h"
#include "startup/scene_fingerprint.h"

namespace quindora {

bool TableFrames::Shows(std::uint64_t fingerprint) const {
  return shownAny_ && fingerprint == shownFingerprint_ && !platform_.display.ShownFrameStale();
}

void TableFrames::Compose(const Game& g, const std::string& clock, const TableLines* lines) {
  modVBDX::BackBuffer& back = platform_.display.Back();
  // Recorded, then drawn where it differs from the frame shown: at a large output's scale a whole
  // frame of pixels each time would cost several times the CPU.
  back.BeginFrame();
  modVBDX::BltClipped(assets_.BackgroundSurface, back, modVBDX::WholeSurface, 0, 0, false);
  DrawTable(g, assets_, back, clock, lines);
  if (lines != nullptr) DrawTableLines(g, *lines, assets_, back);
}

void TableFrames::Present() {
  const std::vector<modVBDX::PixelRect> changed = platform_.display.Back().EndFrame(!shownAny_);
  platform_.display.FlipBackBuffer(changed);
}

void TableFrames::PresentWithPointer(std::uint64_t fingerprint) {
  modVBDX::DrawMouseCursor(platform_, assets_.MouseSurface, 16, 16, 32, 32, true);
  Present();
  shownFingerprint_ = fingerprint;
  shownAny_ = true;
  stillFrameWanted_ = false;
}

void TableFrames::DrawStanding(const Game& g, const TableLines* lines) {
  modVBDX::Display& display = platform_.display;
  if (g.Aids.HelpShown || g.Aids.Guides || stillFrameWanted_ || lines != nullptr) {
    const std::string clock = ClockNow();
    std::uint64_t fingerprint = SceneFingerprint(g, clock, -1, -1);
    if (lines != nullptr) fingerprint ^= TableLinesFingerprint(*lines);
    if (!shownAny_ || fingerprint != shownFingerprint_) {
      Compose(g, clock, lines);
      Present();
      shownFingerprint_ = fingerprint;
      shownAny_ = true;
      stillFrameWanted_ = true;
      return;
    }
  }
  // The back buffer still holds the last frame shown.
  if (display.ShownFrameStale() && shownAny_) display.FlipBackBuffer();
}

void TableFrames::WindowChanged() {
  shownAny_ = false;
  stillFrameWanted_ = true;
  platform_.display.Back().ForgetFrame();
}

void TableFrames::LayoutChanged() {
  modVBDX::DrawSideBars(platform_.display.Back(), assets_.BackgroundSurface);
  WindowChanged();
}

}  // namespace quindora
