// How long the outer loop may sleep between two passes: what the table waits for (the player, the
// end of a timed pause, the clock's next minute, the next frame) and what must never wait.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "rules/game_state.h"

namespace quindora {

// A rest with no limit: only input (or the window system) ends it.
inline constexpr int kUntilInput = modVBDX::kRestUntilInput;

// The table clock's text for the local time of day now.
std::string ClockNow();
// Milliseconds until the local time of day reaches its next whole minute (and a little more), when
// the table clock's text changes.
int MillisecondsToNextMinute();

// Whether the game stands still until the player acts: nothing in flight, and the user's turn to pick
// a hand card, the user's capture choice, or the score page. In any other state it moves on by itself.
bool WaitsForThePlayer(const Game& g);

// How long the table lets the loop sleep when a pass changed nothing on screen: 0 while a computer
// player thinks on; until the clock's next minute (`toNextMinute`) while the player is awaited; until
// the end of a timed pause; else about a frame, as the game moves on by itself.
int TableRestMs(const Game& g, std::uint64_t now, int toNextMinute);

// What else bounds a rest: the demonstration makes its own moves, an unattended run (--frames) counts
// its passes, a sound that ends puts the audio device to sleep, a device silent for a while is closed,
// and a network table's link needs servicing.
struct RestBounds {
  bool Demo = false;
  bool Unattended = false;
  bool SoundPlaying = false;
  int NetworkMs = -1;     // at a network table: the link's timers (and a hosted table's play) bound a rest
  int SoundCloseMs = -1;  // a paused audio device is to be closed this much later
};
// `timeoutMs` (kUntilInput: no limit) shortened to what the bounds allow.
int RestLimit(int timeoutMs, const RestBounds& bounds);

}  // namespace quindora
