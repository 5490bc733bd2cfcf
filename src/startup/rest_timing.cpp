// Rest timing of the outer loop: the table's own waits, and the limits that shorten them.
#include "startup/rest_timing.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "game/game_main.h"
#include "render/table_renderer.h"

namespace quindora {
namespace {

// The game moves on by itself although nothing showed: the next pass after about a frame.
constexpr int kFrameMs = 16;
// The demonstration makes its own moves: it looks again this often.
constexpr int kDemoLookMs = 20;
// An unattended run (--frames) keeps counting passes at rest, so that it always ends.
constexpr int kUnattendedPassMs = 250;
// While an effect plays the loop looks this often (about one sound buffer) whether it has ended,
// to put the audio device to sleep.
constexpr int kSoundCheckMs = 50;
// Woken just after the table clock's minute turns over, never just before it.
constexpr int kClockMarginMs = 5;

}  // namespace

std::string ClockNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return ClockText(local.tm_hour, local.tm_min);
}

int MillisecondsToNextMinute() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto intoSecond = std::chrono::duration_cast<std::chrono::milliseconds>(
      now - std::chrono::system_clock::from_time_t(seconds));
  const int left = (60 - std::min(local.tm_sec, 59)) * 1000 - static_cast<int>(intoSecond.count());
  return std::max(left, 1) + kClockMarginMs;
}

bool WaitsForThePlayer(const Game& g) {
  if (g.GameState == GameMain::Phase::EndOfMatch) return true;
  if (g.CurrentSeat != 0 || GameMain::AnyCardMoving(g)) return false;
  if (g.GameState == GameMain::Phase::NormalPlay) return g.HumanAwaited && !g.ClickTaken;
  return GameMain::IsUserChoicePhase(g.GameState) && !g.CaptureReady;
}

int TableRestMs(const Game& g, std::uint64_t now, int toNextMinute) {
  // A stronger computer player thinks on in the next pass at once: its turn waits for nothing.
  if (g.Thinking.Active) return 0;
  if (g.GameState == GameMain::Phase::Paused) {
    const std::uint64_t end = g.PauseStart + g.PauseLength + 1;
    return end > now ? static_cast<int>(std::min<std::uint64_t>(end - now, static_cast<std::uint64_t>(toNextMinute)))
                     : 0;
  }
  return WaitsForThePlayer(g) ? toNextMinute : kFrameMs;
}

int RestLimit(int timeoutMs, const RestBounds& bounds) {
  const auto atMost = [&timeoutMs](int limit) {
    if (timeoutMs < 0 || timeoutMs > limit) timeoutMs = limit;
  };
  if (bounds.Demo) atMost(kDemoLookMs);
  if (bounds.Unattended) atMost(kUnattendedPassMs);
  if (bounds.SoundPlaying) atMost(kSoundCheckMs);
  if (bounds.NetworkMs >= 0) atMost(bounds.NetworkMs);
  if (bounds.SoundCloseMs >= 0) atMost(bounds.SoundCloseMs);
  return timeoutMs;
}

}  // namespace quindora
