// The table at another scale: where it lies on an output, pictures resampled with exact keys, and
// frames composed only where they changed, pixel for pixel as a whole composition.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "picture_helpers.h"
#include "platform/back_buffer.h"
#include "platform/resample.h"
#include "platform/surface.h"

namespace quindora::modVBDX {
namespace {

using testing::MakePicture;

TEST(OutputLayout, TheTableFillsTheLimitingSideAndIsCentred) {
  struct Case {
    int width, height;
    OutputLayout expected;
  };
  const Case cases[] = {
      {800, 600, {800, 600, 0, 0, 800, 600, 1.0}},
      {1920, 1080, {1920, 1080, 240, 0, 1440, 1080, 1.8}},
      {1600, 1200, {1600, 1200, 0, 0, 1600, 1200, 2.0}},
      {800, 1000, {800, 1000, 0, 200, 800, 600, 1.0}},
      {400, 300, {400, 300, 0, 0, 400, 300, 0.5}},
  };
  for (const Case& c : cases) EXPECT_EQ(LayoutForOutput(c.width, c.height), c.expected) << c.width;
}

// A keyed disc resampled up and down: a pixel is the key or the disc's colour (give or take the filter's
// sharpening at the edge), never a blend with the key (no magenta fringe: red up, green down), and the
// shape keeps its place.
TEST(ResamplePicture, KeyedEdgesStayHard) {
  const std::uint16_t ink = Rgb565(20, 90, 200);
  const Surface disc = MakePicture(40, 40, [&](int x, int y) {
    const int dx = x - 20, dy = y - 20;
    return static_cast<std::uint16_t>(dx * dx + dy * dy < 18 * 18 ? ink : kMagenta565);
  });
  Surface keyed = MakePicture(40, 40, [&](int x, int y) { return disc.Pixel(x, y); });
  SetSurfaceColorKey(keyed, 2);
  for (const auto& [width, height] : {std::pair{72, 72}, std::pair{23, 23}, std::pair{80, 40}}) {
    Surface scaled;
    ASSERT_FALSE(ResamplePicture(keyed, width, height, scaled).has_value());
    ASSERT_EQ(scaled.Width(), width);
    ASSERT_EQ(scaled.Height(), height);
    EXPECT_EQ(scaled.ColorKey(), std::optional<std::uint16_t>(kMagenta565));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint16_t p = scaled.Pixel(x, y);
        if (p == kMagenta565) continue;
        const int red = p >> 11, green = (p >> 5) & 63, blue = p & 31;
        ASSERT_TRUE(red <= (ink >> 11) + 2 && green >= ((ink >> 5) & 63) - 3 && std::abs(blue - (ink & 31)) <= 6)
            << x << ", " << y << " is " << p;
      }
    }
    EXPECT_EQ(scaled.Pixel(width / 2, height / 2), ink);
    EXPECT_EQ(scaled.Pixel(0, 0), kMagenta565);
  }
}

// Art that comes out as the key colour once resampled is moved to the colour next to it, for either key:
// red 1 and green 1 side by side blend to black, which is blue 1 then, never white; a red a step short
// of magenta's and magenta with green 1 blend to magenta.
TEST(ResamplePicture, ArtThatBlendsIntoTheKeyTakesTheColourNextToIt) {
  const struct {
    std::uint16_t Key;
    int Mode;                   // SetSurfaceColorKey's
    std::uint16_t Left, Right;  // art colours of alternate columns, which blend to the key
  } cases[] = {
      {kBlack565, 1, 0x0800, 0x0020},
      {kMagenta565, 2, 0xF01F, 0xF83F},
  };
  for (const auto& c : cases) {
    Surface stripes = MakePicture(40, 20, [&](int x, int) { return x % 2 ? c.Right : c.Left; });
    SetSurfaceColorKey(stripes, c.Mode);
    Surface scaled;
    ASSERT_FALSE(ResamplePicture(stripes, 20, 20, scaled).has_value());
    ASSERT_EQ(scaled.ColorKey(), std::optional<std::uint16_t>(c.Key));
    int nextToKey = 0;
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 20; ++x) {
        const std::uint16_t p = scaled.Pixel(x, y);
        ASSERT_NE(p, c.Key) << "art turned into the key at " << x << ", " << y;
        ASSERT_TRUE(p == c.Left || p == c.Right || p == (c.Key ^ 1)) << x << ", " << y << " is " << p;
        nextToKey += p == (c.Key ^ 1);
      }
    }
    EXPECT_GT(nextToKey, 0) << "no column blended to the key: the case tests nothing";
  }
}

// An opaque picture (the felt) keeps its colours and reaches every edge, at even widths (resampled in
// RGB565 itself) and odd ones.
TEST(ResamplePicture, OpaquePicturesKeepTheirColoursToTheEdge) {
  const std::uint16_t felt = Rgb565(30, 110, 60);
  const Surface plain = MakePicture(80, 60, [&](int, int) { return felt; });
  for (const auto& [width, height] : {std::pair{144, 108}, std::pair{145, 109}, std::pair{40, 30}}) {
    Surface scaled;
    ASSERT_FALSE(ResamplePicture(plain, width, height, scaled).has_value());
    EXPECT_FALSE(scaled.ColorKey().has_value());
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) wrong += scaled.Pixel(x, y) != felt;
    }
    EXPECT_EQ(wrong, 0) << width << " x " << height;
  }
}

// The felt is resampled in bands of rows: a smooth gradient stays smooth across them, with no seam, no
// band shifted and no row padded from a band's edge, up and down in scale.
TEST(ResamplePicture, AnOpaqueGradientHasNoSeamBetweenBands) {
  // Two steps of green a row: a band shifted by a single source row is off by two.
  constexpr int kRows = 32;
  const Surface ramp = MakePicture(40, kRows, [](int, int y) { return Rgb565(0, y * 8, 0); });
  for (const auto& [width, height] : {std::pair{72, 288}, std::pair{41, 161}, std::pair{40, 70}}) {
    Surface scaled;
    ASSERT_FALSE(ResamplePicture(ramp, width, height, scaled).has_value());
    const auto green = [&](int y) { return (scaled.Pixel(width / 2, y) >> 5) & 0x3F; };
    // Every output row has the ramp's value where it samples the source, give or take a rounding.
    int worst = 0;
    for (int y = 0; y < height; ++y) {
      const double at = std::clamp((y + 0.5) * kRows / height - 0.5, 0.0, kRows - 1.0);
      worst = std::max(worst, std::abs(green(y) - static_cast<int>(std::lround(at * 2))));
      if (y > 0) {
        EXPECT_GE(green(y), green(y - 1)) << width << " x " << height << ", row " << y;
      }
    }
    EXPECT_LE(worst, 1) << width << " x " << height;
  }
}

// At scales that do not divide evenly, rounding must not carry a picture a pixel past the table: the
// bars stay untouched and nothing is written past the buffer (which the sanitizer build would catch).
TEST(ComposedByChanges, PicturesStayInsideTheTableAtAnyScale) {
  // 1200 x 901 rounds a card at the table's right and bottom edges one pixel past them.
  for (const auto& [width, height] : {std::pair{1200, 901}, std::pair{1201, 901}, std::pair{1001, 701},
                                      std::pair{1367, 769}}) {
    const OutputLayout layout = LayoutForOutput(width, height);
    Surface card = MakePicture(91, 151, [](int, int) { return std::uint16_t{0x4321}; });
    Surface felt = MakePicture(800, 600, [](int, int) { return std::uint16_t{0x1234}; });
    for (Surface* s : {&card, &felt}) {
      Surface scaled;
      ASSERT_FALSE(ResamplePicture(*s, static_cast<int>(std::lround(s->Width() * layout.Scale)),
                                   static_cast<int>(std::lround(s->Height() * layout.Scale)), scaled)
                       .has_value());
      s->SetShown(std::move(scaled));
    }
    BackBuffer back;
    ASSERT_TRUE(back.SetOutput(layout));
    // The felt whole, then the cards along the right and bottom edges composed by changes.
    back.BeginFrame();
    BltClipped(felt, back, WholeSurface, 0, 0, false);
    (void)back.EndFrame(true);
    back.BeginFrame();
    BltClipped(felt, back, WholeSurface, 0, 0, false);
    for (int x = 0; x <= 800 - 91; ++x) BltClipped(card, back, WholeSurface, x, 600 - 151, false);
    for (int y = 0; y <= 600 - 151; ++y) BltClipped(card, back, WholeSurface, 800 - 91, y, false);
    (void)back.EndFrame(false);
    for (int y = 0; y < layout.Height; ++y) {
      for (int x = 0; x < layout.Width; ++x) {
        const bool inTable = x >= layout.TableX && x < layout.TableX + layout.TableWidth && y >= layout.TableY &&
                             y < layout.TableY + layout.TableHeight;
        if (!inTable) {
          ASSERT_EQ(back.Pixel(x, y), 0) << width << " x " << height << " at " << x << ", " << y;
        }
      }
    }
  }
}

// Rows of `window` that differ from the RGB565 frame `frame` blitted by SDL into a picture of its format.
int ChangedRows(const BackBuffer& frame, SDL_Surface* window) {
  SDL_Surface* expected = SDL_CreateRGBSurfaceWithFormat(0, window->w, window->h, 32, window->format->format);
  SDL_BlitSurface(frame.Native(), nullptr, expected, nullptr);
  int rows = 0;
  for (int y = 0; y < window->h; ++y) {
    rows += std::memcmp(static_cast<const std::uint8_t*>(expected->pixels) + y * expected->pitch,
                        static_cast<const std::uint8_t*>(window->pixels) + y * window->pitch,
                        static_cast<std::size_t>(window->w) * 4) != 0;
  }
  SDL_FreeSurface(expected);
  return rows;
}

// Every RGB565 colour written into a window's 32-bit pixels comes out as SDL's blit widens it, in the
// formats windows have, and reads back as the colour it was; a picture of three bytes a pixel is not lent.
TEST(LentPixels, EveryColourIsWidenedAsSdlBlitsItAndReadsBack) {
  const Surface all = MakePicture(256, 256, [](int x, int y) { return static_cast<std::uint16_t>(y * 256 + x); });
  for (const Uint32 format : {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_BGR888,
                              SDL_PIXELFORMAT_RGBA8888}) {
    SCOPED_TRACE(SDL_GetPixelFormatName(format));
    SDL_Surface* window = SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 32, format);
    BackBuffer lent(256, 256);
    ASSERT_TRUE(lent.LendPixels(window, LayoutForOutput(256, 256, 256, 256)));
    BltClipped(all, lent, WholeSurface, 0, 0, false);
    BackBuffer own(256, 256);
    BltClipped(all, own, WholeSurface, 0, 0, false);
    EXPECT_EQ(ChangedRows(own, window), 0);
    std::vector<std::uint16_t> row(256);
    int wrong = 0;
    for (int y = 0; y < 256; ++y) {
      lent.NarrowRow(y, row.data());
      for (int x = 0; x < 256; ++x) wrong += row[static_cast<std::size_t>(x)] != y * 256 + x;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(lent.Pixel(255, 255), 0xFFFF);
    lent.TakeBackPixels();
    EXPECT_FALSE(lent.Lent());
    EXPECT_EQ(lent.PixelWidth(), 256);
    SDL_FreeSurface(window);
  }
#if defined(__SSE2__)
  // The formats of X11 windows are widened eight colours at a time, not looked up colour by colour.
  EXPECT_TRUE(WideColours::For(SDL_PIXELFORMAT_RGB888)->Arithmetic());
  EXPECT_TRUE(WideColours::For(SDL_PIXELFORMAT_ARGB8888)->Arithmetic());
#endif
  SDL_Surface* threeBytes = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 24, SDL_PIXELFORMAT_RGB24);
  BackBuffer back(64, 64);
  EXPECT_FALSE(back.LendPixels(threeBytes, LayoutForOutput(64, 64, 64, 64)));
  EXPECT_FALSE(back.LendPixels(threeBytes, LayoutForOutput(80, 64, 64, 64))) << "a picture of another size";
  EXPECT_FALSE(back.Lent());
  SDL_FreeSurface(threeBytes);
}

// Frames of random cards on a felt, composed by changes from one frame to the next, come out exactly
// as the same frame drawn whole, at the described scale and at a large screen's, in the buffer's own
// pixels and straight in a window's.
TEST(ComposedByChanges, EveryFrameEqualsTheWholeComposition) {
  Surface felt = MakePicture(800, 600, [](int x, int y) { return static_cast<std::uint16_t>(x * 7 + y * 13); });
  std::vector<Surface> cards;
  for (int i = 0; i < 4; ++i) {
    cards.push_back(MakePicture(91, 151, [i](int x, int y) {
      const bool corner = (x < 3 || x > 87) && (y < 3 || y > 147);
      return static_cast<std::uint16_t>(corner ? kMagenta565 : 0x1000 * (i + 1) + x + y);
    }));
    SetSurfaceColorKey(cards.back(), 2);
  }
  for (const OutputLayout& layout : {LayoutForOutput(800, 600), LayoutForOutput(1920, 1080)}) {
    std::vector<Surface*> all = {&felt};
    for (Surface& c : cards) all.push_back(&c);
    for (Surface* s : all) {
      if (layout.Scale == 1.0) {
        s->ClearShown();
        continue;
      }
      Surface scaled;
      ASSERT_FALSE(ResamplePicture(*s, static_cast<int>(s->Width() * layout.Scale + 0.5),
                                   static_cast<int>(s->Height() * layout.Scale + 0.5), scaled)
                       .has_value());
      s->SetShown(std::move(scaled));
    }
    BackBuffer composed;
    ASSERT_TRUE(composed.SetOutput(layout));
    DrawSideBars(composed, felt);
    // The same frames composed straight into a window's 32-bit pixels.
    SDL_Surface* window = SDL_CreateRGBSurfaceWithFormat(0, layout.Width, layout.Height, 32, SDL_PIXELFORMAT_RGB888);
    ASSERT_NE(window, nullptr);
    BackBuffer lent;
    ASSERT_TRUE(lent.LendPixels(window, layout));
    DrawSideBars(lent, felt);
    std::mt19937 random(7);
    struct Card {
      int face, x, y;
    };
    std::vector<Card> table;
    for (int i = 0; i < 12; ++i) table.push_back({i % 4, static_cast<int>(random() % 700), static_cast<int>(random() % 450)});
    for (int frame = 0; frame < 40; ++frame) {
      // Between frames: a card flies, one is added or taken away, or nothing changes.
      switch (random() % 4) {
        case 0: table[random() % table.size()].x += static_cast<int>(random() % 21) - 10; break;
        case 1: table.push_back({static_cast<int>(random() % 4), static_cast<int>(random() % 700), static_cast<int>(random() % 450)}); break;
        case 2: if (table.size() > 2) table.erase(table.begin() + static_cast<long>(random() % table.size())); break;
        default: break;
      }
      const auto draw = [&](BackBuffer& back) {
        BltClipped(felt, back, WholeSurface, 0, 0, false);
        for (const Card& c : table) BltClipped(cards[static_cast<std::size_t>(c.face)], back, WholeSurface, c.x, c.y, true);
      };
      composed.BeginFrame();
      draw(composed);
      (void)composed.EndFrame(frame == 0);
      lent.BeginFrame();
      draw(lent);
      (void)lent.EndFrame(frame == 0);
      BackBuffer whole;
      ASSERT_TRUE(whole.SetOutput(layout));
      DrawSideBars(whole, felt);
      draw(whole);
      ASSERT_EQ(composed.Pixels(), whole.Pixels()) << "frame " << frame << " at scale " << layout.Scale;
      // The window shows what SDL's blit of the RGB565 frame shows.
      ASSERT_EQ(ChangedRows(whole, window), 0) << "frame " << frame << " at scale " << layout.Scale;
    }
    lent.TakeBackPixels();
    SDL_FreeSurface(window);
  }
}

// Only what really changed is composed and sent: a card laid among others is its own area however the
// calls after it shift in the list, a card that moved a little is one area, and two cards far apart
// stay two areas rather than the box around both.
TEST(ComposedByChanges, TheChangedAreasAreWhatChanged) {
  const Surface felt = MakePicture(800, 600, [](int x, int y) { return static_cast<std::uint16_t>(x + y); });
  const Surface card = MakePicture(50, 70, [](int, int) { return std::uint16_t{0x7777}; });
  struct Card {
    int X, Y;
  };
  struct Case {
    const char* Name;
    std::vector<Card> Before, After;
    std::vector<PixelRect> Expected;
  };
  const Case cases[] = {
      {"a card laid among others", {{10, 10}, {300, 300}, {500, 100}}, {{10, 10}, {200, 400}, {300, 300}, {500, 100}},
       {{200, 400, 50, 70}}},
      {"a card taken from among others", {{10, 10}, {200, 400}, {300, 300}}, {{10, 10}, {300, 300}},
       {{200, 400, 50, 70}}},
      {"a card moved a little", {{100, 100}}, {{104, 103}}, {{100, 100, 54, 73}}},
      {"two cards flying apart", {{100, 100}, {600, 400}}, {{104, 100}, {596, 400}},
       {{100, 100, 54, 70}, {596, 400, 54, 70}}},
  };
  for (const Case& c : cases) {
    BackBuffer back;
    const auto frame = [&](const std::vector<Card>& cards, bool whole) {
      back.BeginFrame();
      BltClipped(felt, back, WholeSurface, 0, 0, false);
      for (const Card& k : cards) BltClipped(card, back, WholeSurface, k.X, k.Y, false);
      return back.EndFrame(whole);
    };
    (void)frame(c.Before, true);
    std::vector<PixelRect> changed = frame(c.After, false);
    std::ranges::sort(changed, {}, [](const PixelRect& r) { return std::pair{r.X, r.Y}; });
    EXPECT_EQ(changed, c.Expected) << c.Name;
  }
}

}  // namespace
}  // namespace quindora::modVBDX
