// BltClipped: the four clipping rules, whole-picture copies and colour keys, checked pixel by pixel.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "picture_helpers.h"
#include "platform/back_buffer.h"
#include "platform/surface.h"

namespace quindora::modVBDX {
namespace {

using testing::MakePicture;
using testing::Numbered;

// Every pixel of the back buffer: inside `landed` it holds the source pixel that the clipped copy
// maps there (source origin `from`), elsewhere it is still 0.
void ExpectOnly(const BackBuffer& back, const Surface& source, Rect landed, int fromX, int fromY) {
  // Counts every wrong pixel but reports only the first three, so a copy that misses the whole
  // buffer gives one short failure; the final check below still fails on the full count.
  int wrong = 0;
  for (int y = 0; y < back.Height(); ++y) {
    for (int x = 0; x < back.Width(); ++x) {
      const bool inside = x >= landed.Left && x < landed.Right && y >= landed.Top && y < landed.Bottom;
      // Maps a back-buffer position to its source pixel. In "trim left", landed.Left is 100 and
      // fromX is 20, so back-buffer column 100 must hold source column 20.
      const std::uint16_t expected =
          inside ? source.Pixel(fromX + x - landed.Left, fromY + y - landed.Top) : 0;
      if (back.Pixel(x, y) != expected && ++wrong <= 3) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << back.Pixel(x, y) << ", expected "
                      << expected;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// One clipping rule: copy `source` to (x, y) with the clip area set in the test, then check that
// only `landed` changed.
struct ClipCase {
  const char* name;
  Rect source;
  int x, y;
  Rect landed;  // where pixels appear on the back buffer; empty: nothing drawn
  // The source pixel expected at the top-left corner of `landed`; it matters only when `landed` is
  // not empty.
  int fromX, fromY;
};

// A 40 x 30 picture against the clip area (100, 100) - (300, 250).
const ClipCase kClipCases[] = {
    {"inside", {0, 0, 40, 30}, 150, 150, {150, 150, 190, 180}, 0, 0},
    {"trim right", {0, 0, 40, 30}, 280, 150, {280, 150, 300, 180}, 0, 0},
    {"trim bottom", {0, 0, 40, 30}, 150, 230, {150, 230, 190, 250}, 0, 0},
    {"trim left", {0, 0, 40, 30}, 80, 150, {100, 150, 120, 180}, 20, 0},
    {"trim top", {0, 0, 40, 30}, 150, 90, {150, 100, 190, 120}, 0, 10},
    {"trim all four", {0, 0, 40, 30}, 90, 95, {100, 100, 130, 125}, 10, 5},
    {"part of the picture", {10, 5, 30, 25}, 150, 150, {150, 150, 170, 170}, 10, 5},
    {"part, trimmed left", {10, 5, 30, 25}, 95, 150, {100, 150, 115, 170}, 15, 5},
    {"wholly right", {0, 0, 40, 30}, 300, 150, {}, 0, 0},
    {"wholly below", {0, 0, 40, 30}, 150, 260, {}, 0, 0},
    {"wholly left", {0, 0, 40, 30}, 40, 150, {}, 0, 0},
    {"wholly above", {0, 0, 40, 30}, 150, 60, {}, 0, 0},
    {"empty rectangle", {5, 5, 5, 20}, 150, 150, {}, 0, 0},
    {"inverted rectangle", {20, 5, 10, 20}, 150, 150, {}, 0, 0},
    {"whole surface", WholeSurface, 150, 150, {150, 150, 190, 180}, 0, 0},
    {"whole surface, trimmed", WholeSurface, 270, 240, {270, 240, 300, 250}, 0, 0},
};

class ClipTest : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipTest, CopiesExactlyTheClippedPart) {
  const ClipCase& c = GetParam();
  const Surface picture = MakePicture(40, 30, Numbered);
  BackBuffer back;
  // Every case in kClipCases is written against this area; its right and bottom edges are
  // exclusive, so "wholly right" at x = 300 draws nothing.
  back.SetClipRect(100, 100, 300, 250);
  // An opaque copy, so only the clipping decides which pixels land.
  BltClipped(picture, back, c.source, c.x, c.y, false);
  ExpectOnly(back, picture, c.landed, c.fromX, c.fromY);
}

// Test names may hold only letters, digits and underscores, so "trim all four" becomes
// "trim_all_four".
INSTANTIATE_TEST_SUITE_P(Rules, ClipTest, ::testing::ValuesIn(kClipCases), [](const auto& info) {
  std::string name = info.param.name;
  for (char& ch : name) {
    // The cast keeps a negative char away from isalnum, which is undefined for such values.
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
});

TEST(ClipBlit, TrimsBothSidesOfAWidePicture) {
  // Right first (R = 300 + 0 - 50), then left (L = 100 + 0 - 50, x = 100): 200 columns land on 100..299.
  const ClippedBlit blit = ClipBlit(Rect{0, 0, 400, 30}, 50, 100, ClipArea{100, 100, 300, 250});
  EXPECT_EQ(blit.Source, (Rect{50, 0, 250, 30}));
  EXPECT_EQ(blit.X, 100);
  EXPECT_EQ(blit.Y, 100);
}

// No clip rect is set, so this also checks that a new back buffer clips to its full 800 x 600
// area.
TEST(BltClipped, WholeBackgroundIsCopiedWhole) {
  const Surface background =
      MakePicture(800, 600, [](int x, int y) { return static_cast<std::uint16_t>(x ^ (y << 5)); });
  BackBuffer back;
  BltClipped(background, back, WholeSurface, 0, 0, false);
  ExpectOnly(back, background, Rect{0, 0, 800, 600}, 0, 0);
}

TEST(BltClipped, EmptyPictureDrawsNothing) {
  BackBuffer back;
  // A default Surface is empty, so nothing lands at (10, 10), even in keyed mode.
  BltClipped(Surface{}, back, WholeSurface, 10, 10, true);
  EXPECT_EQ(back.Pixel(10, 10), 0);
}

TEST(SetClipRect, KeepsTheAreaInsideTheBuffer) {
  BackBuffer back;
  // Edges outside the buffer are clamped: -20 and -5 become 0, and 1000 and 700 become 800 and
  // 600.
  back.SetClipRect(-20, -5, 1000, 700);
  EXPECT_EQ(back.ClipRect(), (ClipArea{0, 0, 800, 600}));
  back.SetClipRect(10, 20, 30, 40);
  // ResetClipRect restores the full buffer, not the previous area.
  back.ResetClipRect();
  EXPECT_EQ(back.ClipRect(), (ClipArea{0, 0, 800, 600}));
}

// A 4 x 1 picture: magenta, black, red, magenta; drawn over a back buffer filled with grey.
class ColorKeyTest : public ::testing::Test {
 protected:
  static constexpr std::uint16_t kRed = Rgb565(255, 0, 0);
  static constexpr std::uint16_t kGrey = Rgb565(128, 128, 128);

  // Grey fills the back buffer, so a skipped pixel shows grey. Left at 0, a skipped pixel would
  // look the same as a drawn kBlack565.
  void SetUp() override {
    picture_ = MakePicture(4, 1, [](int x, int) -> std::uint16_t {
      constexpr std::uint16_t row[] = {kMagenta565, kBlack565, kRed, kMagenta565};
      return row[x];
    });
    const Surface grey = MakePicture(800, 600, [](int, int) { return kGrey; });
    BltClipped(grey, back_, WholeSurface, 0, 0, false);
  }

  // Draws the picture at (10, 10) over what is already there and reads back its four pixels;
  // repeated calls draw over the earlier result.
  std::vector<std::uint16_t> DrawnRow(bool transparent) {
    BltClipped(picture_, back_, WholeSurface, 10, 10, transparent);
    return {back_.Pixel(10, 10), back_.Pixel(11, 10), back_.Pixel(12, 10), back_.Pixel(13, 10)};
  }

  Surface picture_;
  BackBuffer back_;
};

TEST_F(ColorKeyTest, MagentaModeSkipsMagenta) {
  // Mode 2 makes magenta the key, so the keyed draw leaves the grey showing at both ends.
  SetSurfaceColorKey(picture_, 2);
  EXPECT_EQ(picture_.ColorKey(), std::optional<std::uint16_t>(63519));
  EXPECT_EQ(DrawnRow(true), (std::vector<std::uint16_t>{kGrey, kBlack565, kRed, kGrey}));
}

TEST_F(ColorKeyTest, BlackModeSkipsBlack) {
  SetSurfaceColorKey(picture_, 1);
  EXPECT_EQ(picture_.ColorKey(), std::optional<std::uint16_t>(0));
  EXPECT_EQ(DrawnRow(true), (std::vector<std::uint16_t>{kMagenta565, kGrey, kRed, kMagenta565}));
}

TEST_F(ColorKeyTest, OtherModesChangeNothing) {
  // None of these modes sets a key. Passing 63519, the key value mode 2 gives, shows that the mode
  // is not taken as a colour.
  for (int mode : {0, 3, -1, 63519}) {
    SetSurfaceColorKey(picture_, mode);
    EXPECT_FALSE(picture_.ColorKey().has_value()) << "mode " << mode;
  }
  EXPECT_EQ(DrawnRow(true), (std::vector<std::uint16_t>{kMagenta565, kBlack565, kRed, kMagenta565}));
}

TEST_F(ColorKeyTest, OpaqueCopyOfAKeyedPictureDrawsTheKeyToo) {
  SetSurfaceColorKey(picture_, 2);
  // The key is set, but an opaque copy draws every pixel.
  EXPECT_EQ(DrawnRow(false), (std::vector<std::uint16_t>{kMagenta565, kBlack565, kRed, kMagenta565}));
}

// A second draw and a draw after Rebuild give the same row, so Rebuild keeps the key.
TEST_F(ColorKeyTest, KeyedPictureDrawsAlikeAgainAndAfterARebuild) {
  SetSurfaceColorKey(picture_, 2);
  const auto first = DrawnRow(true);
  EXPECT_EQ(DrawnRow(true), first);
  // Rebuild returns an empty optional on success.
  ASSERT_FALSE(picture_.Rebuild().has_value());
  EXPECT_EQ(picture_.ColorKey(), std::optional<std::uint16_t>(63519));
  EXPECT_EQ(DrawnRow(true), first);
}

}  // namespace
}  // namespace quindora::modVBDX
