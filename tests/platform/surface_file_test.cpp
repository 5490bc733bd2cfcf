// Pictures and font sheets from BMP files: conversion to RGB565, and the messages for bad files.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "picture_helpers.h"
#include "platform/bitmap_font.h"
#include "platform/surface.h"

namespace quindora::modVBDX {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder under the temporary directory, made in SetUp and removed with all
// its files in TearDown; WriteBmp and WriteBytes put their files there.
class PictureFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name and the process id make the folder unique, so two tests or two runs at once
    // never share or delete each other's files.
    folder_ =
        fs::temp_directory_path() /
        ("quindora_picture_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
         "_" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // A 24-bit BMP of 3 x 2 pixels: magenta, white, (200, 100, 50) / black, red, blue.
  fs::path WriteBmp(const std::string& name) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 24, SDL_PIXELFORMAT_RGB24);
    const Uint8 rgb[2][3][3] = {{{255, 0, 255}, {255, 255, 255}, {200, 100, 50}},
                                {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}}};
    for (int y = 0; y < 2; ++y) {
      // SDL pads each surface row to the pitch, so rows are copied one at a time from y * pitch; 9
      // bytes are the row's 3 pixels of 3 bytes each.
      std::memcpy(static_cast<Uint8*>(s->pixels) + y * s->pitch, rgb[y], 9);
    }
    const fs::path path = folder_ / name;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that return
    // void.
    EXPECT_EQ(SDL_SaveBMP(s, path.string().c_str()), 0);
    SDL_FreeSurface(s);
    return path;
  }

  fs::path WriteBytes(const std::string& name, const std::string& bytes) {
    const fs::path path = folder_ / name;
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::path folder_;
};

TEST_F(PictureFileTest, BmpBecomesRgb565) {
  Surface picture;
  ASSERT_FALSE(CreateSurfaceFromFile(picture, WriteBmp("p.bmp")).has_value());
  ASSERT_EQ(picture.Width(), 3);
  ASSERT_EQ(picture.Height(), 2);
  // Magenta in RGB565 is red 31 in the top 5 bits and blue 31 in the low 5: 31 << 11 plus 31 gives
  // 63519, or 0xF81F.
  EXPECT_EQ(picture.Pixel(0, 0), 63519);
  EXPECT_EQ(picture.Pixel(1, 0), 0xFFFF);
  EXPECT_EQ(picture.Pixel(2, 0), Rgb565(200, 100, 50));
  EXPECT_EQ(picture.Pixel(0, 1), 0);
  // Pure red fills only the top 5 bits (0xF800) and pure blue only the low 5 bits (0x001F).
  EXPECT_EQ(picture.Pixel(1, 1), 0xF800);
  EXPECT_EQ(picture.Pixel(2, 1), 0x001F);
}

TEST_F(PictureFileTest, BadFilesGiveTheRoutinesMessageWithTheRealReasonAndLeaveThePicture) {
  const std::string prefix = "Error in function CreateSurfaceFromFile() \r\nError Number: -1\r\n";
  const struct {
    fs::path Path;
    std::string Reason;
  } cases[] = {
      {folder_ / "missing.bmp", "No such file or directory"},
      {WriteBytes("broken.bmp", "BM this is not a picture"), "not a BMP picture"},
      {WriteBytes("empty.bmp", ""), "not a BMP picture"},
      {WriteBytes("text.bmp", "just some text, not a picture at all"), "not a BMP picture"},
  };
  for (const auto& c : cases) {
    Surface picture;
    // Loading a good 3 x 2 picture first lets the width check below tell a kept picture from one
    // that was never loaded.
    ASSERT_FALSE(CreateSurfaceFromFile(picture, WriteBmp("good.bmp")).has_value());
    const auto fault = CreateSurfaceFromFile(picture, c.Path);
    ASSERT_TRUE(fault.has_value()) << c.Path;
    EXPECT_TRUE(fault->Message.starts_with(prefix)) << fault->Message;
    EXPECT_NE(fault->Message.find(c.Path.string()), std::string::npos) << fault->Message;
    EXPECT_NE(fault->Message.find(c.Reason), std::string::npos) << fault->Message;
    // The message must give the real reason, never SDL's generic complaint about a missing source.
    EXPECT_EQ(fault->Message.find("Parameter 'src' is invalid"), std::string::npos) << fault->Message;
    EXPECT_EQ(picture.Width(), 3) << "a failed load keeps the old picture";
  }
}

// Headers that claim more than the game takes, or more than the file holds: refused from the header, so
// a 70-byte file can never make the game allocate the pixels it claims.
TEST_F(PictureFileTest, PicturesTooLargeOrCutShortAreRefusedFromTheirHeader) {
  using testing::Bmp24;
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  // The wide and tall files hold all the bytes they claim (1025 pixels of 3 bytes pad to a
  // 3076-byte row; 1 pixel pads to 4 bytes, times 1025 rows), so only their size is refused; a
  // negative height marks top-down rows. short.bmp claims 4 rows of 12 bytes but holds 36 bytes,
  // three rows.
  const Case cases[] = {
      {"bomb.bmp", Bmp24(40000, 13000, std::string(16, '\x7f')), "its header claims 40000 x 13000 pixels"},
      {"wide.bmp", Bmp24(1025, 1, std::string(3076, '\0')), "claims 1025 x 1 pixels"},
      {"tall.bmp", Bmp24(1, -1025, std::string(4 * 1025, '\0')), "claims 1 x 1025 pixels"},
      {"no_rows.bmp", Bmp24(5, 0), "claims 5 x 0 pixels"},
      {"short.bmp", Bmp24(4, 4, std::string(12 * 3, '\0')), "the picture's pixels end early"},
      {"not_bmp.bmp", "\xFF\xD8\xFF\xE0 a JPEG", "not a BMP picture"},
  };
  for (const Case& bad : cases) {
    const fs::path path = WriteBytes(bad.name, bad.bytes);
    Surface picture;
    const auto fault = CreateSurfaceFromFile(picture, path);
    ASSERT_TRUE(fault.has_value()) << bad.name;
    EXPECT_TRUE(
        fault->Message.starts_with("Error in function CreateSurfaceFromFile() \r\nError Number: -1\r\n"));
    EXPECT_NE(fault->Message.find(bad.message), std::string::npos) << fault->Message;
    EXPECT_NE(fault->Message.find(path.string()), std::string::npos) << fault->Message;
    // A fresh Surface stays empty after a refused load.
    EXPECT_TRUE(picture.Empty());
  }

  // A row exactly kMaxPictureSide wide is accepted, and its last pixel is checked so the whole row
  // was converted.
  Surface widest;  // the limit itself is a picture the game takes
  const auto fault = CreateSurfaceFromFile(
      widest, WriteBytes("limit.bmp", Bmp24(kMaxPictureSide, 1, std::string(3 * kMaxPictureSide, '\x40'))));
  ASSERT_FALSE(fault.has_value()) << fault->Message;
  EXPECT_EQ(widest.Width(), kMaxPictureSide);
  EXPECT_EQ(widest.Pixel(kMaxPictureSide - 1, 0), Rgb565(0x40, 0x40, 0x40));
}

// The game converts plain 24-bit rows itself and leaves other BMPs to SDL; either way the pixels are the
// ones SDL's own loader and converter make of the file.
TEST_F(PictureFileTest, EveryKindOfBmpLoadsAsSdlConvertsIt) {
  // A fixed seed makes the noise, and so any failing pixel, the same on every run.
  std::mt19937 random(7);
  const auto noise = [&random](std::size_t bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes; ++i) text += static_cast<char>(random() & 0xFF);
    return text;
  };
  // Builds a 7 x 5 surface in the given format, fills every byte of every row, padding included,
  // with noise, and saves it as a BMP.
  const auto saved = [&](const std::string& name, Uint32 format) {
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> s(
        SDL_CreateRGBSurfaceWithFormat(0, 7, 5, 32, format), SDL_FreeSurface);
    // Only an indexed format has a palette; each entry gets a colour from its index so different
    // indices give different pixels.
    if (s->format->palette != nullptr) {
      for (int i = 0; i < s->format->palette->ncolors; ++i) {
        s->format->palette->colors[i] = {static_cast<Uint8>(i * 7), static_cast<Uint8>(255 - i),
                                         static_cast<Uint8>(i * 3), 255};
      }
    }
    for (int y = 0; y < s->h; ++y) {
      const std::string row = noise(static_cast<std::size_t>(s->pitch));
      std::memcpy(static_cast<Uint8*>(s->pixels) + y * s->pitch, row.data(), row.size());
    }
    const fs::path path = folder_ / name;
    EXPECT_EQ(SDL_SaveBMP(s.get(), path.string().c_str()), 0) << SDL_GetError();
    return path;
  };
  // The first file and the top-down one are plain 24-bit rows, which the game converts itself; the
  // 32-bit and 8-bit indexed ones go through SDL. At 7 pixels a 24-bit row is 21 bytes padded to
  // 24, hence 24 * 5 bytes for the top-down file.
  const fs::path files[] = {
      saved("rgb24.bmp", SDL_PIXELFORMAT_RGB24),
      saved("argb32.bmp", SDL_PIXELFORMAT_ARGB8888),
      saved("index8.bmp", SDL_PIXELFORMAT_INDEX8),
      WriteBytes("top_down.bmp", testing::Bmp24(7, -5, noise(24 * 5))),
  };
  for (const fs::path& path : files) {
    Surface picture;
    const auto fault = CreateSurfaceFromFile(picture, path);
    ASSERT_FALSE(fault.has_value()) << fault->Message;
    // The expected pixels come from SDL loading the same file and converting it to RGB565.
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> loaded(SDL_LoadBMP(path.string().c_str()),
                                                                    SDL_FreeSurface);
    ASSERT_NE(loaded, nullptr) << SDL_GetError();
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> expected(
        SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGB565, 0), SDL_FreeSurface);
    ASSERT_EQ(picture.Width(), expected->w);
    ASSERT_EQ(picture.Height(), expected->h);
    for (int y = 0; y < expected->h; ++y) {
      for (int x = 0; x < expected->w; ++x) {
        // Each row is found from the pitch, which can be larger than 7 pixels of 2 bytes.
        const auto* row = reinterpret_cast<const std::uint16_t*>(static_cast<const Uint8*>(expected->pixels) +
                                                                 y * expected->pitch);
        ASSERT_EQ(picture.Pixel(x, y), row[x]) << path.filename() << " at " << x << ", " << y;
      }
    }
  }
}

TEST_F(PictureFileTest, FontSheetFailureNamesTheFontRoutine) {
  clsDXBitmapFont font;
  // The file does not exist in the test's fresh folder.
  const auto fault = font.CreateSpriteFromFile(folder_ / "fntNone.bmp", 19, 27, 20);
  ASSERT_TRUE(fault.has_value());
  // The prefix names the font routine, not CreateSurfaceFromFile.
  EXPECT_TRUE(fault->Message.starts_with(
      "Error in function clsDXBitmapFont.CreateSpriteFromFile() \r\nError Number: -1\r\n"))
      << fault->Message;
  EXPECT_TRUE(font.GlyphSurface().Empty());
}

TEST_F(PictureFileTest, FontSheetLoads) {
  clsDXBitmapFont font;
  ASSERT_FALSE(font.CreateSpriteFromFile(WriteBmp("fnt.bmp"), 1, 1, 3).has_value());
  font.SetTransColor(2);
  // The key read back is 63519, the magenta of the sheet's first pixel.
  EXPECT_EQ(font.GlyphSurface().ColorKey(), std::optional<std::uint16_t>(63519));
  EXPECT_EQ(font.CellWidth(), 1);
  EXPECT_EQ(font.Columns(), 3);
}

// Each refused call leaves the picture empty: 4 x 2 needs 8 pixels but 6 are given, and zero or
// negative sizes are refused; 3 x 2 matches the 6 pixels exactly.
TEST(CreateSurfaceFromPixels, RefusesSizesThatDoNotFit) {
  Surface picture;
  const std::vector<std::uint16_t> six(6, 1);
  EXPECT_TRUE(CreateSurfaceFromPixels(picture, 4, 2, six).has_value());
  EXPECT_TRUE(CreateSurfaceFromPixels(picture, 0, 0, {}).has_value());
  EXPECT_TRUE(CreateSurfaceFromPixels(picture, -2, -3, six).has_value());
  EXPECT_TRUE(picture.Empty());
  EXPECT_FALSE(CreateSurfaceFromPixels(picture, 3, 2, six).has_value());
}

}  // namespace
}  // namespace quindora::modVBDX
