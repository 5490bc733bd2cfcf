// Input translation: key codes, the pointer through a letterbox, and the frame counter.
#include "platform/input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "platform/frame_rate.h"

namespace quindora::modVBDX {
namespace {

// Runs every scancode, checking that none maps to code 0 and that no code is handed out twice.
TEST(KeyCodes, GameKeysAndOnlyOneCodePerKey) {
  EXPECT_EQ(KeyCodeFromScancode(SDL_SCANCODE_ESCAPE), std::optional<std::uint8_t>(kKeyEscape));
  EXPECT_EQ(KeyCodeFromScancode(SDL_SCANCODE_P), std::optional<std::uint8_t>(kKeyP));
  EXPECT_EQ(KeyCodeFromScancode(SDL_SCANCODE_A), std::optional<std::uint8_t>(30));
  EXPECT_FALSE(KeyCodeFromScancode(SDL_SCANCODE_AUDIOPLAY).has_value());
  std::set<std::uint8_t> codes;
  int mapped = 0;
  for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
    if (auto code = KeyCodeFromScancode(scancode)) {
      ++mapped;
      EXPECT_TRUE(codes.insert(*code).second) << "code " << int(*code) << " given twice";
      EXPECT_NE(*code, 0);
    }
  }
  // The set holds each code once, so its size equals the number mapped only when no two scancodes
  // share a code.
  EXPECT_EQ(static_cast<int>(codes.size()), mapped);
}

TEST(KeyCodes, KeyStateHoldsJustTheKeysDown) {
  std::vector<std::uint8_t> sdl(SDL_NUM_SCANCODES, 0);
  sdl[SDL_SCANCODE_ESCAPE] = 1;
  sdl[SDL_SCANCODE_P] = 1;
  sdl[SDL_SCANCODE_AUDIOPLAY] = 1;  // a key the game has no code for
  Input input;
  input.KeyState = KeyStateFromScancodes(sdl);
  // 1 and 25 are the codes the escape and P scancodes give.
  EXPECT_TRUE(input.KeyDown(1));
  EXPECT_TRUE(input.KeyDown(25));
  int down = 0;
  // Counts down keys over all 256 codes: the unmapped AUDIOPLAY press adds none.
  for (int code = 0; code < 256; ++code) down += input.KeyDown(static_cast<std::uint8_t>(code)) ? 1 : 0;
  EXPECT_EQ(down, 2);
  // A state array shorter than the table is read only as far as it goes.
  EXPECT_EQ(KeyStateFromScancodes(std::span<const std::uint8_t>(sdl.data(), 5))[1], 0);
}

TEST(MouseButton, ReadsTheFourButtonsOnly) {
  Input input;
  // 0x80 marks a pressed button.
  input.MouseButtons = {0x80, 0, 0x80, 0};
  EXPECT_TRUE(input.MouseButton(0));
  EXPECT_FALSE(input.MouseButton(1));
  EXPECT_TRUE(input.MouseButton(2));
  EXPECT_FALSE(input.MouseButton(3));
  // Indices outside 0..3 report false.
  EXPECT_FALSE(input.MouseButton(4));
  EXPECT_FALSE(input.MouseButton(-1));
}

struct PointerCase {
  const char* name;
  int windowWidth, windowHeight, x, y;
  PointerBounds bounds;
  int expectedX, expectedY;
};

// Bounds whose right and bottom values are themselves reachable: the case at the right edge
// expects 800 and 600.
constexpr PointerBounds kWhole{0, 0, 800, 600};

// A 1600 x 1200 window halves each coordinate and truncates: 3 and 5 become 1 and 2. A 1000 x 600
// window centres the 800-wide table between 100-pixel bars, so 100 maps to 0 and 950 clamps to
// 800. An 800 x 700 window has 50-pixel bars above and below. With the smaller bounds, x 500
// clamps to 100 and y 5 to 10.
const PointerCase kPointerCases[] = {
    {"same size", 800, 600, 123, 456, kWhole, 123, 456},
    {"left of and above", 800, 600, -7, -1, kWhole, 0, 0},
    {"twice the size, inside", 1600, 1200, 1599, 1199, kWhole, 799, 599},
    {"twice the size, right edge is the maximum", 1600, 1200, 1600, 1200, kWhole, 800, 600},
    {"twice the size, beyond", 1600, 1200, 2000, 1500, kWhole, 800, 600},
    {"twice the size, truncates", 1600, 1200, 3, 5, kWhole, 1, 2},
    {"bars left and right", 1000, 600, 100, 0, kWhole, 0, 0},
    {"on the left bar", 1000, 600, 50, 300, kWhole, 0, 300},
    {"on the right bar", 1000, 600, 950, 300, kWhole, 800, 300},
    {"bars top and bottom", 800, 700, 400, 50, kWhole, 400, 0},
    {"on the bottom bar", 800, 700, 400, 690, kWhole, 400, 600},
    {"smaller bounds", 800, 600, 500, 5, PointerBounds{10, 10, 100, 100}, 100, 10},
};

class PointerTest : public ::testing::TestWithParam<PointerCase> {};

TEST_P(PointerTest, MapsThroughTheLetterboxAndClamps) {
  const PointerCase& c = GetParam();
  const PointerPosition p = MapPointer(c.x, c.y, c.windowWidth, c.windowHeight, 800, 600, c.bounds);
  EXPECT_EQ(p.X, c.expectedX) << c.name;
  EXPECT_EQ(p.Y, c.expectedY) << c.name;
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_'.
INSTANTIATE_TEST_SUITE_P(Windows, PointerTest, ::testing::ValuesIn(kPointerCases), [](const auto& info) {
  std::string name = info.param.name;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
});

// The figure holds for 30 ticks at a time. 30 ticks of 1/60 s span 0.5 s and give 60; the next 30
// ticks of 1/30 s span 1 s and give 30.
TEST(FrameCounter, FigureChangesOncePerThirtyFrames) {
  FrameCounter counter;
  double now = 100.0;
  EXPECT_EQ(counter.Tick(now), 0.0f);  // the first frame starts the clock
  for (int frame = 1; frame < 30; ++frame) EXPECT_EQ(counter.Tick(now += 1.0 / 60), 0.0f) << frame;
  EXPECT_NEAR(counter.Tick(now += 1.0 / 60), 60.0f, 0.01f);
  for (int frame = 1; frame < 30; ++frame) EXPECT_NEAR(counter.Tick(now += 1.0 / 30), 60.0f, 0.01f) << frame;
  EXPECT_NEAR(counter.Tick(now += 1.0 / 30), 30.0f, 0.01f);
}

// 100000 ticks with the clock standing still must all read 0, and one second later the figure lies
// in (0, 30].
TEST(FrameCounter, CountStaysInRangeWhileTheClockStandsStill) {
  FrameCounter counter;
  counter.Tick(5.0);
  for (int frame = 0; frame < 100000; ++frame) EXPECT_EQ(counter.Tick(5.0), 0.0f);
  const float fps = counter.Tick(6.0);
  EXPECT_GT(fps, 0.0f);
  EXPECT_LE(fps, 30.0f);
}

// The tables are indexed by whole degrees: 90 is a quarter turn.
TEST(TrigTables, WholeDegrees) {
  const TrigTables t = InitTrigTables();
  EXPECT_FLOAT_EQ(t.CosTable[0], 1.0f);
  EXPECT_NEAR(t.SinTable[90], 1.0f, 1e-6f);
  EXPECT_NEAR(t.CosTable[180], -1.0f, 1e-6f);
  EXPECT_NEAR(t.SinTable[270], -1.0f, 1e-6f);
}

}  // namespace
}  // namespace quindora::modVBDX
