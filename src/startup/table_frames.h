// What the window shows of the table: frames composed and presented only when the picture would
// change, and the still frames drawn while the game stands (paused, or the page of keys).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "resources/assets.h"
#include "rules/game_state.h"
#include "rules/table_lines.h"

namespace quindora {

class TableFrames {
 public:
  TableFrames(modVBDX::Platform& platform, Assets& assets) : platform_(platform), assets_(assets) {}

  // Whether the window already shows the table of this fingerprint, so a pass can skip drawing it.
  bool Shows(std::uint64_t fingerprint) const;
  // The table of a pass in motion, without the pointer: the background, then everything on it (and, at a
  // network table, its lines).
  void Compose(const Game& g, const std::string& clock, const TableLines* lines = nullptr);
  // Draws the game's pointer over the composed table and presents it as the picture of `fingerprint`.
  void PresentWithPointer(std::uint64_t fingerprint);
  // While the game stands still (paused, or the page of keys): what the new keys show (and a window
  // that the full-screen key just changed) is drawn once, without the game's pointer (the system's
  // shows); a window uncovered meanwhile gets the last frame back.
  // At a network table the still frame carries the table's lines (who paused it).
  void DrawStanding(const Game& g, const TableLines* lines = nullptr);
  // The window changed (full screen or back): the next pass shows the table afresh.
  void WindowChanged();
  // The output took a new layout and the pictures were resampled for it: the bars beside the table are
  // drawn and the next frame is whole.
  void LayoutChanged();

 private:
  // Draws what changed of the recorded frame and sends it to the window.
  void Present();

  modVBDX::Platform& platform_;
  Assets& assets_;
  std::uint64_t shownFingerprint_ = 0;
  bool shownAny_ = false;
  // While the game stands still, changes are shown: the screen holds a still frame of DrawStanding,
  // or the window was just switched to or from full screen.
  bool stillFrameWanted_ = false;
};

}  // namespace quindora
