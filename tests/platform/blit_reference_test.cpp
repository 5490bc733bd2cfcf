// BltClipped against a pixel-by-pixel reference, on random pictures, key patterns, places and clip areas.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "picture_helpers.h"
#include "platform/back_buffer.h"
#include "platform/surface.h"

namespace quindora::modVBDX {
namespace {

// A small back buffer keeps each comparison cheap; every clipping case still fits on it.
constexpr int kBackWidth = 64;
constexpr int kBackHeight = 48;

// The back buffer after one copy, worked out one pixel at a time: the four clipping rules, then
// only source pixels inside the picture that land inside the buffer, key pixels skipped.
std::vector<std::uint16_t> ReferenceBlit(std::vector<std::uint16_t> back, const Surface& picture, Rect r,
                                         int x, int y, bool transparent, const ClipArea& clip) {
  if (r == WholeSurface) r = Rect{0, 0, picture.Width(), picture.Height()};
  if ((r.Right - r.Left) + x > clip.MaxX) r.Right = clip.MaxX + r.Left - x;
  if ((r.Bottom - r.Top) + y > clip.MaxY) r.Bottom = clip.MaxY + r.Top - y;
  if (x < clip.MinX) {
    r.Left = clip.MinX + r.Left - x;
    x = clip.MinX;
  }
  if (y < clip.MinY) {
    r.Top = clip.MinY + r.Top - y;
    y = clip.MinY;
  }
  const std::optional<std::uint16_t> key = transparent ? picture.ColorKey() : std::nullopt;
  for (int sy = r.Top; sy < r.Bottom; ++sy) {
    for (int sx = r.Left; sx < r.Right; ++sx) {
      const int dx = x + sx - r.Left;
      const int dy = y + sy - r.Top;
      if (sx < 0 || sy < 0 || sx >= picture.Width() || sy >= picture.Height()) continue;
      if (dx < 0 || dy < 0 || dx >= kBackWidth || dy >= kBackHeight) continue;
      if (key && picture.Pixel(sx, sy) == *key) continue;
      back[static_cast<std::size_t>(dy) * kBackWidth + dx] = picture.Pixel(sx, sy);
    }
  }
  return back;
}

// Where the key colour lies in a random picture.
enum class KeyPattern { None, All, RoundedCorners, WholeRows, EdgePixels, Sprinkled };

struct RandomPicture {
  int width = 0, height = 0;
  std::vector<std::uint16_t> pixels;
  std::string description;
};

// Random pictures whose non-key pixels are never the key but often the other mode's key, so a
// copy that skips the wrong colour shows.
class PictureMaker {
 public:
  explicit PictureMaker(std::uint32_t seed) : random_(seed) {}

  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  RandomPicture Make(std::uint16_t key) {
    RandomPicture p;
    // Now and then exactly as wide as the buffer: the whole-row copy of the background.
    p.width = Uniform(0, 5) == 0 ? kBackWidth : Uniform(1, 40);
    p.height = Uniform(1, 40);
    const auto pattern = static_cast<KeyPattern>(Uniform(0, 5));
    const int radius = Uniform(1, 6);
    const int density = Uniform(1, 60);  // percent, for Sprinkled
    std::vector<bool> keyedRow(p.height);
    for (int y = 0; y < p.height; ++y) keyedRow[y] = Uniform(0, 3) == 0;
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        const bool edge = x == 0 || y == 0 || x == p.width - 1 || y == p.height - 1;
        bool isKey = false;
        switch (pattern) {
          case KeyPattern::None:
            break;
          case KeyPattern::All:
            isKey = true;
            break;
          case KeyPattern::RoundedCorners: {
            const int dx = x < radius ? radius - x : (x >= p.width - radius ? x - (p.width - radius - 1) : 0);
            const int dy =
                y < radius ? radius - y : (y >= p.height - radius ? y - (p.height - radius - 1) : 0);
            isKey = dx * dx + dy * dy > radius * radius;
            break;
          }
          case KeyPattern::WholeRows:
            isKey = keyedRow[y];
            break;
          case KeyPattern::EdgePixels:
            isKey = edge && Uniform(0, 7) == 0;
            break;
          case KeyPattern::Sprinkled:
            isKey = Uniform(1, 100) <= density;
            break;
        }
        p.pixels.push_back(isKey ? key : DrawnColour(key));
      }
    }
    std::ostringstream text;
    text << p.width << " x " << p.height << " picture, key pattern " << static_cast<int>(pattern);
    p.description = text.str();
    return p;
  }

  Rect SourceRect(const RandomPicture& p) {
    switch (Uniform(0, 3)) {
      case 0:
        return WholeSurface;
      case 1:
        return Rect{0, 0, p.width, p.height};
      case 2: {  // inside the picture, possibly empty or inverted
        const int left = Uniform(0, p.width), top = Uniform(0, p.height);
        return Rect{left, top, Uniform(left - 2, p.width), Uniform(top - 2, p.height)};
      }
      default:  // reaching past the picture on any side
        return Rect{Uniform(-8, p.width), Uniform(-8, p.height), Uniform(0, p.width + 8),
                    Uniform(0, p.height + 8)};
    }
  }

  ClipArea Clip() {
    if (Uniform(0, 2) == 0) return ClipArea{0, 0, kBackWidth, kBackHeight};
    const int minX = Uniform(0, kBackWidth), minY = Uniform(0, kBackHeight);
    return ClipArea{minX, minY, Uniform(minX, kBackWidth), Uniform(minY, kBackHeight)};
  }

 private:
  std::uint16_t DrawnColour(std::uint16_t key) {
    const std::uint16_t otherKey = key == kMagenta565 ? kBlack565 : kMagenta565;
    if (Uniform(0, 9) == 0) return otherKey;
    std::uint16_t colour = key;
    while (colour == key) colour = static_cast<std::uint16_t>(Uniform(0, 0xFFFF));
    return colour;
  }

  std::mt19937 random_;
};

TEST(BltClippedReference, RandomPicturesPlacesAndClipAreasDrawAsThePixelLoop) {
  PictureMaker maker(20260412);
  BackBuffer back(kBackWidth, kBackHeight);
  const Surface felt = testing::MakePicture(kBackWidth, kBackHeight, testing::Numbered);
  int failures = 0;
  for (int trial = 0; trial < 4000 && failures < 5; ++trial) {
    const int mode = maker.Uniform(0, 2);  // 0: no key
    const RandomPicture made = maker.Make(mode == 1 ? kBlack565 : kMagenta565);
    Surface picture;
    ASSERT_FALSE(CreateSurfaceFromPixels(picture, made.width, made.height, made.pixels).has_value());
    if (mode != 0 && maker.Uniform(0, 3) == 0) SetSurfaceColorKey(picture, 3 - mode);  // replaced below
    SetSurfaceColorKey(picture, mode);
    if (maker.Uniform(0, 3) == 0) SetSurfaceColorKey(picture, 0);  // changes nothing
    if (maker.Uniform(0, 7) == 0) {
      ASSERT_FALSE(picture.Rebuild().has_value());
    }

    back.ResetClipRect();
    BltClipped(felt, back, WholeSurface, 0, 0, false);
    const ClipArea clip = maker.Clip();
    back.SetClipRect(clip.MinX, clip.MinY, clip.MaxX, clip.MaxY);
    // Two copies on the same buffer, so one drawn over the other must also agree.
    for (int copy = 0; copy < 2; ++copy) {
      const Rect source = maker.SourceRect(made);
      const int x = maker.Uniform(-made.width - 10, kBackWidth + 10);
      const int y = maker.Uniform(-made.height - 10, kBackHeight + 10);
      const bool transparent = maker.Uniform(0, 3) != 0;
      const std::vector<std::uint16_t> expected =
          ReferenceBlit(back.Pixels(), picture, source, x, y, transparent, clip);
      BltClipped(picture, back, source, x, y, transparent);
      if (back.Pixels() != expected) {
        ++failures;
        ADD_FAILURE() << "trial " << trial << ": " << made.description << ", key mode " << mode
                      << ", source {" << source.Left << ", " << source.Top << ", " << source.Right << ", "
                      << source.Bottom << "} at (" << x << ", " << y << "), clip {" << clip.MinX << ", "
                      << clip.MinY << ", " << clip.MaxX << ", " << clip.MaxY << "}, transparent "
                      << transparent;
      }
    }
  }
}

TEST(BltClippedReference, MovedPictureKeepsItsKeyAndDrawsAlike) {
  // Magenta corners and a black centre on a 5 x 3 picture.
  Surface picture = testing::MakePicture(5, 3, [](int x, int y) -> std::uint16_t {
    if ((x == 0 || x == 4) && y != 1) return kMagenta565;
    return x == 2 && y == 1 ? kBlack565 : testing::Numbered(x, y);
  });
  SetSurfaceColorKey(picture, 2);
  const Surface moved = std::move(picture);
  BackBuffer back(kBackWidth, kBackHeight);
  const std::vector<std::uint16_t> expected =
      ReferenceBlit(back.Pixels(), moved, WholeSurface, 3, 4, true, back.ClipRect());
  BltClipped(moved, back, WholeSurface, 3, 4, true);
  EXPECT_EQ(back.Pixels(), expected);
  EXPECT_EQ(moved.ColorKey(), std::optional<std::uint16_t>(kMagenta565));
  EXPECT_TRUE(picture.Empty());  // NOLINT(bugprone-use-after-move): moved-from pictures draw nothing
  BltClipped(picture, back, WholeSurface, 0, 0, true);
  EXPECT_EQ(back.Pixels(), expected);
}

}  // namespace
}  // namespace quindora::modVBDX
