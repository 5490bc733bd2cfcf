// Pictures and font sheets from BMP files: conversion to RGB565, and the messages for bad files.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/bitmap_font.h"
#include "platform/surface.h"

namespace quindora::modVBDX {
namespace {

namespace fs = std::filesystem;

class PictureFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
      std::memcpy(static_cast<Uint8*>(s->pixels) + y * s->pitch, rgb[y], 9);
    }
    const fs::path path = folder_ / name;
    EXPECT_EQ(SDL_SaveBMP(s, path.string().c_str()), 0);
    SDL_FreeSurface(s);
    return path;
  }

  fs::path WriteBytes(const std::string& name, const std::string& bytes) {
    const fs::path path = folder_ / name;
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
  EXPECT_EQ(picture.Pixel(0, 0), 63519);
  EXPECT_EQ(picture.Pixel(1, 0), 0xFFFF);
  EXPECT_EQ(picture.Pixel(2, 0), Rgb565(200, 100, 50));
  EXPECT_EQ(picture.Pixel(0, 1), 0);
  EXPECT_EQ(picture.Pixel(1, 1), 0xF800);
  EXPECT_EQ(picture.Pixel(2, 1), 0x001F);
}

TEST_F(PictureFileTest, BadFilesGiveTheRoutinesMessageAndLeaveThePicture) {
  const std::string prefix = "Error in function CreateSurfaceFromFile() \r\nError Number: -1\r\n";
  const fs::path missing = folder_ / "missing.bmp";
  const fs::path broken = WriteBytes("broken.bmp", "BM this is not a picture");
  const fs::path empty = WriteBytes("empty.bmp", "");
  for (const fs::path& path : {missing, broken, empty}) {
    Surface picture;
    ASSERT_FALSE(CreateSurfaceFromFile(picture, WriteBmp("good.bmp")).has_value());
    const auto fault = CreateSurfaceFromFile(picture, path);
    ASSERT_TRUE(fault.has_value()) << path;
    EXPECT_TRUE(fault->Message.starts_with(prefix)) << fault->Message;
    EXPECT_NE(fault->Message.find(path.string()), std::string::npos) << fault->Message;
    EXPECT_EQ(picture.Width(), 3) << "a failed load keeps the old picture";
  }
}

TEST_F(PictureFileTest, FontSheetFailureNamesTheFontRoutine) {
  clsDXBitmapFont font;
  const auto fault = font.CreateSpriteFromFile(folder_ / "fntNone.bmp", 19, 27, 20);
  ASSERT_TRUE(fault.has_value());
  EXPECT_TRUE(fault->Message.starts_with(
      "Error in function clsDXBitmapFont.CreateSpriteFromFile() \r\nError Number: -1\r\n"))
      << fault->Message;
  EXPECT_TRUE(font.GlyphSurface().Empty());
}

TEST_F(PictureFileTest, FontSheetLoads) {
  clsDXBitmapFont font;
  ASSERT_FALSE(font.CreateSpriteFromFile(WriteBmp("fnt.bmp"), 1, 1, 3).has_value());
  font.SetTransColor(2);
  EXPECT_EQ(font.GlyphSurface().ColorKey(), std::optional<std::uint16_t>(63519));
  EXPECT_EQ(font.CellWidth(), 1);
  EXPECT_EQ(font.Columns(), 3);
}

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
