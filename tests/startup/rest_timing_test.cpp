// How long the outer loop sleeps when a pass changed nothing: the table's own waits, and the bounds
// that shorten them.
#include "startup/rest_timing.h"

#include <gtest/gtest.h>

#include <functional>

#include "game/game_main.h"

namespace quindora {
namespace {

namespace GM = GameMain;
constexpr int kToMinute = 42000;  // the clock's next minute, as the loop would measure it

TEST(RestTiming, TheTableWaitsAsLongAsNothingCanChange) {
  // Each case builds its Game through `set` and asks for the rest at time `now`; only the pause
  // cases depend on `now`.
  struct Case {
    const char* what;
    std::function<void(Game&)> set;
    std::uint64_t now;
    int expected;
  };
  const Case cases[] = {
      {"the player is awaited: until the clock's minute",
       [](Game& g) {
         g.GameState = GM::Phase::NormalPlay;
         g.HumanAwaited = true;
       },
       0, kToMinute},
      {"the player's click taken: the next frame", [](Game& g) {
         g.GameState = GM::Phase::NormalPlay;
         g.HumanAwaited = true;
         // A taken click outranks waiting for the player: HumanAwaited is still true, yet the rest
         // drops from the minute to one 16 ms frame.
         g.ClickTaken = true;
       }, 0, 16},
      {"a computer seat's turn: the next frame", [](Game& g) {
         g.GameState = GM::Phase::NormalPlay;
         g.CurrentSeat = 1;
       }, 0, 16},
      {"a computer player thinking: no rest", [](Game& g) {
         g.GameState = GM::Phase::NormalPlay;
         g.HumanAwaited = true;
         // Thinking outranks the awaited player: HumanAwaited is also set here, yet the expected
         // rest is 0.
         g.Thinking.Active = true;
       }, 0, 0},
      {"the score page: until the clock's minute", [](Game& g) { g.GameState = GM::Phase::EndOfMatch; },
       0, kToMinute},
      {"a timed pause: until just after its end", [](Game& g) {
         g.GameState = GM::Phase::Paused;
         // Worked: the pause ends at 1000 + 700 = 1700, which is 500 ms after 1200, and the
         // expected 501 wakes one millisecond past the end. Asked at 1701, the pause is over, so
         // the next case expects 0.
         g.PauseStart = 1000;
         g.PauseLength = 700;
       }, 1200, 501},
      {"a timed pause already over: no rest", [](Game& g) {
         g.GameState = GM::Phase::Paused;
         g.PauseStart = 1000;
         g.PauseLength = 700;
       }, 1701, 0},
      {"a pause longer than the minute: until the minute", [](Game& g) {
         g.GameState = GM::Phase::Paused;
         g.PauseStart = 0;
         // A pause of 100000 ms from 0 ends well past kToMinute, so the expected wait is capped at
         // the minute.
         g.PauseLength = 100000;
       }, 0, kToMinute},
  };
  for (const Case& c : cases) {
    // A fresh Game for each case, so no setting carries over from one case to the next.
    Game g;
    c.set(g);
    EXPECT_EQ(TableRestMs(g, c.now, kToMinute), c.expected) << c.what;
  }
}

TEST(RestTiming, BoundsShortenARest) {
  // Each case expects the smallest of `wanted` and every bound that is set.
  struct Case {
    const char* what;
    int wanted;
    RestBounds bounds;
    int expected;
  };
  // Worked: Demo gives 20 and SoundPlaying 50, so together they give 20, and NetworkMs 16 beats
  // SoundPlaying's 50. SoundCloseMs 0 ends the rest, while an empty RestBounds bounds nothing, so
  // an empty RestBounds must leave SoundCloseMs and NetworkMs unset rather than zero.
  const Case cases[] = {
      {"nothing bounds a rest until input", kUntilInput, {}, kUntilInput},
      {"the demonstration looks again soon", kUntilInput, {.Demo = true}, 20},
      {"an unattended run keeps counting", kToMinute, {.Unattended = true}, 250},
      {"a playing sound is looked after", kToMinute, {.Demo = true, .SoundPlaying = true}, 20},
      {"a playing sound alone", kUntilInput, {.SoundPlaying = true}, 50},
      {"a short rest stays short", 5, {.Unattended = true}, 5},
      {"no rest stays none", 0, {.SoundPlaying = true}, 0},
      {"a network table's link is serviced", kUntilInput, {.NetworkMs = 250}, 250},
      {"a hosted table plays on at a frame's pace", kToMinute, {.SoundPlaying = true, .NetworkMs = 16}, 16},
      {"a shorter bound wins over the network's", kToMinute, {.Demo = true, .NetworkMs = 250}, 20},
      {"a silent sound device is closed in time", kToMinute, {.SoundCloseMs = 700}, 700},
      {"a device to close at once ends the rest", kUntilInput, {.SoundCloseMs = 0}, 0},
      {"a later close does not lengthen a bound", kToMinute, {.Demo = true, .SoundCloseMs = 700}, 20},
  };
  for (const Case& c : cases) EXPECT_EQ(RestLimit(c.wanted, c.bounds), c.expected) << c.what;
}

}  // namespace
}  // namespace quindora
