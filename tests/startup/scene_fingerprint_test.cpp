// The idle check's fingerprint: it must change with anything the table drawing shows, and only then.
#include "startup/scene_fingerprint.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quindora {
namespace {

// Fixes the clock text and the pointer at (400, 300), so within a test only the Game decides the
// value.
std::uint64_t Print(const Game& g) { return SceneFingerprint(g, "10:55 PM", 400, 300); }

// A small scene with two table cards, one card in seat 0's hand and one card on the WePile.
// TableCount 2 leaves the later table slots out of the scene.
Game SomeGame() {
  Game g;
  g.GameState = "NORMAL PLAY";
  g.TableCount = 2;
  g.TableCards[0] = CardRecord{.X = 195, .Y = 203, .Code = 8, .Visible = true, .FaceUp = true};
  g.TableCards[1] = CardRecord{.X = 430, .Y = 50, .Code = 13, .Visible = true, .FaceUp = true};
  g.HandCards[0][0] = CardRecord{.X = 5, .Y = 420, .Code = 24, .Visible = true, .FaceUp = true};
  g.WePileCount = 1;
  g.WePile[0] = CardRecord{.X = 45, .Y = 240, .Code = 1, .Visible = true};
  return g;
}

// The fingerprint depends only on its inputs: two separately built, equal games give the same
// value.
TEST(SceneFingerprint, SameSceneSameFingerprint) { EXPECT_EQ(Print(SomeGame()), Print(SomeGame())); }

TEST(SceneFingerprint, ChangesWithWhatIsDrawn) {
  struct Change {
    const char* what;
    std::function<void(Game&)> apply;
  };
  // Each change is made on a fresh copy of SomeGame and must move the fingerprint on its own. The
  // half-pixel move means positions count below whole pixels.
  const Change changes[] = {
      {"a table card moved half a pixel", [](Game& g) { g.TableCards[1].X += 0.5f; }},
      {"a table card selected", [](Game& g) { g.TableCards[0].Selected = true; }},
      {"a hand card turned", [](Game& g) { g.HandCards[0][0].FaceUp = false; }},
      {"a hand card of seat 2 shown", [](Game& g) { g.HandCards[2][3].Visible = true; }},
      {"a stock card dealt", [](Game& g) { g.DeckPos = 1; }},
      {"a pile card added", [](Game& g) { g.WePileCount = 2; }},
      {"a sweep marker shown", [](Game& g) { g.TheySweepMarks[0].Visible = true; }},
      {"the phase", [](Game& g) { g.GameState = "END OF MATCH"; }},
      {"the seat whose turn it is", [](Game& g) { g.CurrentSeat = 2; }},
      {"a score-page count", [](Game& g) { g.WeScore.PrimeTotal = 70; }},
      {"a history row", [](Game& g) { g.HistThey[4] = 3; }},
      {"the result", [](Game& g) { g.ResultText = "We Won!"; }},
      {"the keyboard focus shown", [](Game& g) { g.Aids.FocusShown = true; }},
      {"the focus moved", [](Game& g) { g.Aids.FocusHand = 1; }},
      {"a hint mark", [](Game& g) { g.Aids.HintTable = 2; }},
      {"the guides", [](Game& g) { g.Aids.Guides = true; }},
      {"the card just played", [](Game& g) { g.Aids.LastPlayedCode = 13; }},
      {"a refused sum", [](Game& g) { g.Aids.SingleToTake = 7; }},
      {"the page of keys", [](Game& g) { g.Aids.HelpShown = true; }},
      {"the pause", [](Game& g) { g.Paused = true; }},
  };
  const std::uint64_t before = Print(SomeGame());
  for (const Change& c : changes) {
    Game g = SomeGame();
    c.apply(g);
    EXPECT_NE(Print(g), before) << c.what;
  }
}

// The clock text counts, and so does each pointer coordinate: one minute, or one pixel on either
// axis, changes the value.
TEST(SceneFingerprint, ChangesWithTheClockAndThePointer) {
  const Game g = SomeGame();
  EXPECT_NE(SceneFingerprint(g, "10:56 PM", 400, 300), Print(g));
  EXPECT_NE(SceneFingerprint(g, "10:55 PM", 401, 300), Print(g));
  EXPECT_NE(SceneFingerprint(g, "10:55 PM", 400, 299), Print(g));
}

TEST(SceneFingerprint, IgnoresWhatIsNotDrawn) {
  Game g = SomeGame();
  // PauseStart and ValueSeen are state the drawing does not show, so they must leave the value as
  // it was.
  g.PauseStart = 123456;
  g.ValueSeen[3] = 2;
  g.TableCards[20].X = 77;  // beyond TableCount: not on the table
  EXPECT_EQ(Print(g), Print(SomeGame()));
}

}  // namespace
}  // namespace quindora
