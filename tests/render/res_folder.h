// A small res/ folder tree written by the tests: every file the asset loader reads, each picture a
// few pixels in a colour that tells where it came from.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "resources/assets.h"
#include "rules/card_module.h"

namespace quindora::testing {

namespace fs = std::filesystem;

// Writes a width x height 24-bit BMP of one colour, with a magenta pixel at the top left.
inline void WriteBmp(const fs::path& path, int width, int height, SDL_Color colour) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24);
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, colour.r, colour.g, colour.b));
  const SDL_Rect corner{0, 0, 1, 1};
  SDL_FillRect(s, &corner, SDL_MapRGB(s->format, 255, 0, 255));
  ASSERT_EQ(SDL_SaveBMP(s, path.string().c_str()), 0) << SDL_GetError();
  SDL_FreeSurface(s);
}

// A short 22050 Hz, 16-bit stereo PCM WAV of silence.
inline void WriteWave(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  const std::uint32_t dataBytes = 2205 * 4;
  out << "RIFF";
  put(36 + dataBytes, 4);
  out << "WAVEfmt ";
  put(16, 4);
  put(1, 2);
  put(2, 2);
  put(22050, 4);
  put(88200, 4);
  put(4, 2);
  put(16, 2);
  out << "data";
  put(dataBytes, 4);
  for (std::uint32_t i = 0; i < dataBytes; ++i) out.put(0);
}

// The colour of the pictures of each deck folder.
inline SDL_Color DeckColour(std::string_view folder) {
  if (folder == "Napoli") return {200, 0, 0, 255};
  if (folder == "Camoin") return {0, 200, 0, 255};
  return {0, 0, 200, 255};  // Grafop
}

// base/res with Bitmaps, fntFonts, Sounds and the three deck folders, removed again at the end.
class ResFolder {
 public:
  // A folder of its own per test and process: tests run in parallel, also from other build folders.
  ResFolder() : base_(fs::temp_directory_path() / UniqueName()) {
    fs::remove_all(base_);
    const fs::path res = base_ / "res";
    for (const char* folder : {"Bitmaps", "fntFonts", "Sounds", "Napoli", "Camoin", "Grafop"}) {
      fs::create_directories(res / folder);
    }
    WriteBmp(res / "Bitmaps" / "Back_800x600.bmp", 8, 6, {10, 20, 30, 255});
    WriteBmp(res / "Bitmaps" / "Scorepage_800x600.bmp", 5, 5, {250, 250, 200, 255});
    WriteBmp(res / "Bitmaps" / "line_horz.bmp", 6, 1, {0, 0, 0, 255});
    WriteBmp(res / "Bitmaps" / "line_vert.bmp", 1, 6, {0, 0, 0, 255});
    WriteBmp(res / "Bitmaps" / "mouse.bmp", 4, 4, {255, 255, 255, 255});
    WriteBmp(res / "Bitmaps" / "hint_mark.bmp", 3, 3, {0, 120, 0, 255});
    WriteBmp(res / "Bitmaps" / "turn_mark.bmp", 3, 3, {200, 150, 0, 255});
    for (const char* font : {"fntHandParker.bmp", "fntDigit.bmp", "fntDeluxe.bmp"}) {
      WriteBmp(res / "fntFonts" / font, 19 * 20, 27 * 5, {255, 255, 0, 255});
    }
    for (std::string_view file : kSoundFiles) WriteWave(res / "Sounds" / file);
    for (const char* deck : {"Napoli", "Camoin", "Grafop"}) {
      const fs::path folder = res / deck;
      WriteBmp(folder / "S_cardback.bmp", 3, 4, DeckColour(deck));
      WriteBmp(folder / "FrameBlue.bmp", 3, 4, {0, 0, 255, 255});
      WriteBmp(folder / "FrameFocus.bmp", 5, 6, {255, 200, 0, 255});
      WriteBmp(folder / "FramePlayed.bmp", 5, 6, {240, 240, 255, 255});
      for (int code = 0; code < 52; ++code) {
        if (Card_Module::InPack(code)) WriteBmp(folder / Card_Module::CardFile(code), 3, 4, DeckColour(deck));
      }
    }
  }
  ~ResFolder() { fs::remove_all(base_); }
  const fs::path& Base() const { return base_; }

 private:
  static std::string UniqueName() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("quindora_res_") + test->test_suite_name() + "_" + test->name();
    for (char& ch : name) {
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name + "_" + std::to_string(getpid());
  }

  fs::path base_;
};

}  // namespace quindora::testing
