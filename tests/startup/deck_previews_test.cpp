// Deck preview faces: BMP decoding of good and broken files, and faces read from a pack.
#include "startup/deck_previews.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quindora {
namespace {

// Writes the low size bytes of v in little-endian order, starting at index at. b must already hold
// at + size bytes.
void PutLe(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, int size) {
  for (int i = 0; i < size; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A width x height BMP whose pixel (x, y) has red x*10, green y*10, blue 7; rows bottom-up unless
// topDown (negative height).
std::vector<std::uint8_t> MakeBmp(int width, int height, int bits = 24, bool topDown = false) {
  // Whole bytes per pixel: 3 at 24 bits and 4 at 32 bits, the depths these tests build.
  const int bpp = bits / 8;
  // Rows are padded to a multiple of 4 bytes: width 3 at 24 bits needs 9 bytes and is padded to
  // 12.
  const int stride = (width * bpp + 3) / 4 * 4;
  // The first 54 bytes are the 14-byte file header and the 40-byte info header. Because the vector
  // starts zeroed, compression at offset 30 stays 0 and a 32-bit pixel's fourth byte stays 0.
  std::vector<std::uint8_t> b(54 + static_cast<std::size_t>(stride) * height, 0);
  b[0] = 'B';
  b[1] = 'M';
  PutLe(b, 2, static_cast<std::uint32_t>(b.size()), 4);
  PutLe(b, 10, 54, 4);
  PutLe(b, 14, 40, 4);
  PutLe(b, 18, static_cast<std::uint32_t>(width), 4);
  // A negative height marks a top-down file; the cast stores it as two's complement.
  PutLe(b, 22, static_cast<std::uint32_t>(topDown ? -height : height), 4);
  PutLe(b, 26, 1, 2);
  PutLe(b, 28, static_cast<std::uint32_t>(bits), 2);
  for (int y = 0; y < height; ++y) {
    // In a bottom-up file, picture row y is stored at row height - 1 - y.
    const int row = topDown ? y : height - 1 - y;
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &b[54 + static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(x) * bpp];
      // Pixels are stored blue, green, red, so the decoder must reorder them to get red first.
      p[0] = 7;
      p[1] = static_cast<std::uint8_t>(y * 10);
      p[2] = static_cast<std::uint8_t>(x * 10);
    }
  }
  return b;
}

struct GoodCase {
  const char* name;
  int bits;
  bool topDown;
};

class DecodeBmpGood : public ::testing::TestWithParam<GoodCase> {};

TEST_P(DecodeBmpGood, PixelsComeOutTopRowFirstInRgbOrder) {
  const auto bytes = MakeBmp(3, 2, GetParam().bits, GetParam().topDown);
  // The 3x2 image is built with the depth and row order of the case, so every case must decode to
  // the same picture.
  const auto image = DecodeBmp(bytes);
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->Width, 3);
  ASSERT_EQ(image->Height, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      // Decoded pixels are 3 bytes each in red, green, blue order, with 9 bytes per row, no
      // padding and the top row first.
      const std::uint8_t* p = &image->Pixels[(static_cast<std::size_t>(y) * 3 + x) * 3];
      EXPECT_EQ(p[0], x * 10) << x << "," << y;
      EXPECT_EQ(p[1], y * 10) << x << "," << y;
      EXPECT_EQ(p[2], 7) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, DecodeBmpGood,
                         ::testing::Values(GoodCase{"bottom_up_24", 24, false},
                                           GoodCase{"top_down_24", 24, true},
                                           GoodCase{"bottom_up_32", 32, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeBmp, BrokenOrForeignFilesGiveNothing) {
  const auto good = MakeBmp(3, 2);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 54)});
  // The good file is 78 bytes (54 + 2 rows x 12); dropping the last 4 bytes leaves its final row
  // short.
  cases.push_back({"last row cut", std::vector<std::uint8_t>(good.begin(), good.end() - 4)});
  auto magic = good;
  magic[0] = 'X';
  cases.push_back({"not BM", magic});
  auto eightBit = good;
  PutLe(eightBit, 28, 8, 2);
  cases.push_back({"8-bit palette", eightBit});
  auto rle = good;
  // Offset 30 holds the compression method; any nonzero value must be refused.
  PutLe(rle, 30, 1, 4);
  cases.push_back({"compressed", rle});
  auto huge = good;
  PutLe(huge, 18, 0x7fffffff, 4);
  cases.push_back({"absurd width", huge});
  auto zero = good;
  PutLe(zero, 22, 0, 4);
  cases.push_back({"no rows", zero});
  auto offset = good;
  // The pixel offset now points far past the 78 bytes of the file.
  PutLe(offset, 10, 0xfffffff0u, 4);
  cases.push_back({"pixels past the end", offset});
  // Every case must give an empty optional rather than a partial image.
  for (const Case& c : cases) EXPECT_FALSE(DecodeBmp(c.bytes).has_value()) << c.what;
}

// A pack holding one good Napoli face, one broken Grafop face and nothing for Camoin.
TEST(LoadDeckPreviews, TakesTheFacesThatDecodeAndLeavesOutTheRest) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("quindora-previews-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto path = folder / "test.pak";
  const auto face = MakeBmp(4, 5);
  const std::vector<std::uint8_t> broken = {'B', 'M', 0, 0};
  struct Entry {
    std::string name;
    const std::vector<std::uint8_t>* data;
  };
  const Entry entries[] = {{"Napoli_7D.BMP", &face}, {"Grafop_AC.BMP", &broken}};
  // The 12-byte header starts zeroed; the magic, directory offset and directory length are written
  // once the file data is in place.
  std::vector<std::uint8_t> pack(12, 0);
  std::vector<std::uint8_t> dir;
  for (const Entry& e : entries) {
    // Each directory entry is 64 bytes: the zero-padded name in the first 56, then the data's
    // offset at 56 and its size at 60.
    std::vector<std::uint8_t> d(64, 0);
    std::copy(e.name.begin(), e.name.end(), d.begin());
    // The pack's size before the insert is where this entry's data begins, 12 for the first entry.
    PutLe(d, 56, static_cast<std::uint32_t>(pack.size()), 4);
    PutLe(d, 60, static_cast<std::uint32_t>(e.data->size()), 4);
    pack.insert(pack.end(), e.data->begin(), e.data->end());
    dir.insert(dir.end(), d.begin(), d.end());
  }
  std::copy_n("PACK", 4, pack.begin());
  // The directory goes after all the file data, so its offset is the pack's size at this point.
  PutLe(pack, 4, static_cast<std::uint32_t>(pack.size()), 4);
  PutLe(pack, 8, static_cast<std::uint32_t>(dir.size()), 4);
  pack.insert(pack.end(), dir.begin(), dir.end());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));

  qvtPAK reader;
  ASSERT_TRUE(reader.OpenQ2Pak(path).ok());
  // The Napoli_ face must show up under Royal. The broken Grafop face is dropped without failing
  // the load, and Camoin, with no entry, gets no key at all.
  const DeckPreviews previews = LoadDeckPreviews(reader);
  ASSERT_EQ(previews.count("Royal"), 1u);
  ASSERT_EQ(previews.at("Royal").size(), 1u);
  EXPECT_EQ(previews.at("Royal")[0].Width, 4);
  EXPECT_EQ(previews.at("Royal")[0].Height, 5);
  EXPECT_EQ(previews.count("Grafop"), 0u);
  EXPECT_EQ(previews.count("Camoin"), 0u);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quindora
