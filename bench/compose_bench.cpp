// Composing the worst table (background plus 110 keyed cards) against a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/back_buffer.h"
#include "platform/bitmap_font.h"
#include "platform/surface.h"

namespace {

using quindora::modVBDX::BackBuffer;
using quindora::modVBDX::BltClipped;
using quindora::modVBDX::kMagenta565;
using quindora::modVBDX::Surface;
using quindora::modVBDX::WholeSurface;

constexpr int kCardWidth = 91;
constexpr int kCardHeight = 151;
constexpr int kCards = 110;

// A card face: rounded magenta corners around a bordered face with a few pips, like the pack's.
Surface MakeCard(std::uint16_t ink) {
  std::vector<std::uint16_t> pixels(kCardWidth * kCardHeight, 0xFFDF);
  const int radius = 5;
  for (int y = 0; y < kCardHeight; ++y) {
    for (int x = 0; x < kCardWidth; ++x) {
      const int dx = x < radius ? radius - x : (x >= kCardWidth - radius ? x - (kCardWidth - radius - 1) : 0);
      const int dy =
          y < radius ? radius - y : (y >= kCardHeight - radius ? y - (kCardHeight - radius - 1) : 0);
      std::uint16_t& p = pixels[y * kCardWidth + x];
      if (dx * dx + dy * dy > radius * radius) {
        p = kMagenta565;
      } else if (x == 0 || y == 0 || x == kCardWidth - 1 || y == kCardHeight - 1 ||
                 (x / 9 + y / 13) % 5 == 0) {
        p = ink;
      }
    }
  }
  Surface card;
  if (CreateSurfaceFromPixels(card, kCardWidth, kCardHeight, pixels)) std::abort();
  SetSurfaceColorKey(card, 2);
  return card;
}

struct Table {
  Surface background;
  std::vector<Surface> faces;
  struct Place {
    int face, x, y;
  };
  std::vector<Place> places;

  Table() {
    std::vector<std::uint16_t> felt(800 * 600);
    for (std::size_t i = 0; i < felt.size(); ++i)
      felt[i] = static_cast<std::uint16_t>(0x03E0 + (i * 7919 % 13));
    if (CreateSurfaceFromPixels(background, 800, 600, felt)) std::abort();
    for (std::uint16_t ink : {0x0000, 0xF800, 0x001F, 0x8410}) faces.push_back(MakeCard(ink));
    std::mt19937 random(78);
    std::uniform_int_distribution<int> x(0, 800 - kCardWidth);
    std::uniform_int_distribution<int> y(0, 600 - kCardHeight);
    for (int i = 0; i < kCards; ++i) places.push_back({i % 4, x(random), y(random)});
  }
};

constexpr std::size_t kComposedBytes =
    800 * 600 * 2 + static_cast<std::size_t>(kCards) * kCardWidth * kCardHeight * 2;

void BM_ComposeFrame(benchmark::State& state) {
  static const Table table;
  BackBuffer back;
  for (auto _ : state) {
    BltClipped(table.background, back, WholeSurface, 0, 0, false);
    for (const Table::Place& p : table.places)
      BltClipped(table.faces[p.face], back, WholeSurface, p.x, p.y, true);
    benchmark::DoNotOptimize(back.Pixels().data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kComposedBytes));
}
BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMicrosecond);

// The same table with every card drawn opaque: the floor for the keyed draw above.
void BM_ComposeFrameOpaque(benchmark::State& state) {
  static const Table table;
  BackBuffer back;
  for (auto _ : state) {
    BltClipped(table.background, back, WholeSurface, 0, 0, false);
    for (const Table::Place& p : table.places)
      BltClipped(table.faces[p.face], back, WholeSurface, p.x, p.y, false);
    benchmark::DoNotOptimize(back.Pixels().data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kComposedBytes));
}
BENCHMARK(BM_ComposeFrameOpaque)->Unit(benchmark::kMicrosecond);

// The floor: the same rectangles (the background, then every card at its place) copied with memcpy,
// row by row, from pictures of the same sizes into the same back buffer, so the copy works on the same
// memory as the composition does, in cache or not alike.
void BM_MemcpySameBytes(benchmark::State& state) {
  static const Table table;
  BackBuffer back;
  std::uint16_t* to = back.Row(0);
  const std::vector<std::uint16_t> felt(800 * 600, 0x2345);
  std::vector<std::vector<std::uint16_t>> faces(4, std::vector<std::uint16_t>(kCardWidth * kCardHeight, 0x5A5A));
  for (auto _ : state) {
    std::memcpy(to, felt.data(), felt.size() * 2);
    for (const Table::Place& p : table.places) {
      const std::uint16_t* from = faces[static_cast<std::size_t>(p.face)].data();
      for (int row = 0; row < kCardHeight; ++row) {
        std::memcpy(to + static_cast<std::size_t>(p.y + row) * 800 + p.x, from + row * kCardWidth,
                    kCardWidth * 2);
      }
    }
    benchmark::DoNotOptimize(to);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kComposedBytes));
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMicrosecond);

// One full row of text (47 glyphs) through the bitmap font: ASCII from its own sheet (arg 0), or Greek
// from the wider sheet (arg 1), each character decoded from UTF-8 first.
void BM_DrawTextRow(benchmark::State& state) {
  const auto sheet = [](int rows) {
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(380) * 27 * rows);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 5 == 0 ? kMagenta565 : 0x1234;
    Surface s;
    if (CreateSurfaceFromPixels(s, 380, 27 * rows, pixels)) std::abort();
    return s;
  };
  quindora::modVBDX::clsDXBitmapFont font;
  font.CreateSpriteFromSurface(sheet(5), 19, 27, 20);
  font.CreateWideFromSurface(sheet(10));
  font.SetTransColor(2);
  std::string text;
  for (int i = 0; i < 47; ++i) text += state.range(0) == 0 ? "a" : "\xCE\xAC";
  BackBuffer back;
  for (auto _ : state) {
    font.X = 0;
    font.Y = 300;
    font.DrawText(back, text, true);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawTextRow)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
