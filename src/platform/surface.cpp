// Pictures in RGB565: loading BMP files, keeping the decoded pixels, colour keys.
#include "platform/surface.h"

#include <SDL.h>

#include <cstring>
#include <string>
#include <utility>

namespace quindora::modVBDX {
namespace {

std::string DescribeLoadFailure(const std::filesystem::path& fileName) {
  std::string text = SDL_GetError();
  const std::string name = fileName.string();
  if (text.find(name) == std::string::npos) text += " (" + name + ")";
  return text;
}

}  // namespace

Surface::Surface(Surface&& other) noexcept { *this = std::move(other); }

Surface& Surface::operator=(Surface&& other) noexcept {
  if (this != &other) {
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    pixels_ = std::exchange(other.pixels_, {});
    key_ = std::exchange(other.key_, std::nullopt);
    runs_ = std::exchange(other.runs_, {});
    row_starts_ = std::exchange(other.row_starts_, {});
    bands_ = std::exchange(other.bands_, {});
  }
  return *this;
}

void Surface::FindDrawnRuns(std::uint16_t key) {
  std::vector<DrawnRun> runs;
  std::vector<std::uint32_t> rowStarts{0};
  std::vector<RowBand> bands;
  for (int y = 0; y < height_; ++y) {
    const std::uint16_t* row = Row(y);
    for (int x = 0; x < width_;) {
      while (x < width_ && row[x] == key) ++x;
      const int begin = x;
      while (x < width_ && row[x] != key) ++x;
      if (begin < x) runs.push_back({static_cast<std::uint16_t>(begin), static_cast<std::uint16_t>(x)});
    }
    // Clean: the row is one run from edge to edge.
    const bool clean =
        runs.size() == rowStarts.back() + 1 && runs.back().Begin == 0 && runs.back().End == width_;
    if (bands.empty() || bands.back().Clean != clean) bands.push_back({y, y, clean});
    bands.back().Bottom = y + 1;
    rowStarts.push_back(static_cast<std::uint32_t>(runs.size()));
  }
  runs_ = std::move(runs);
  row_starts_ = std::move(rowStarts);
  bands_ = std::move(bands);
  key_ = key;
}

std::optional<Fault> Surface::Rebuild() {
  if (key_) FindDrawnRuns(*key_);
  return std::nullopt;
}

std::optional<Fault> CreateSurfaceFromPixels(Surface& surface, int width, int height,
                                             std::span<const std::uint16_t> pixels) {
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return Fault{ErrorMessage("CreateSurfaceFromPixels", -1,
                              "picture size " + std::to_string(width) + " x " + std::to_string(height) +
                                  " does not fit its " + std::to_string(pixels.size()) + " pixels")};
  }
  Surface made;
  made.width_ = width;
  made.height_ = height;
  made.pixels_.assign(pixels.begin(), pixels.end());
  surface = std::move(made);
  return std::nullopt;
}

std::optional<Fault> CreateSurfaceFromFile(Surface& surface, const std::filesystem::path& fileName,
                                           std::string_view routine) {
  SDL_Surface* loaded = SDL_LoadBMP(fileName.string().c_str());
  if (loaded == nullptr) return Fault{ErrorMessage(routine, -1, DescribeLoadFailure(fileName))};
  if (loaded->w > kMaxPictureSide || loaded->h > kMaxPictureSide) {
    SDL_FreeSurface(loaded);
    return Fault{ErrorMessage(routine, -1, "picture too large (" + fileName.string() + ")")};
  }
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB565, 0);
  SDL_FreeSurface(loaded);
  if (converted == nullptr) return Fault{ErrorMessage(routine, -1, DescribeLoadFailure(fileName))};

  const int width = converted->w;
  const int height = converted->h;
  std::vector<std::uint16_t> rows(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  SDL_LockSurface(converted);
  for (int y = 0; y < height; ++y) {
    std::memcpy(
        rows.data() + static_cast<std::size_t>(y) * width,
        static_cast<const std::uint8_t*>(converted->pixels) + static_cast<std::size_t>(y) * converted->pitch,
        static_cast<std::size_t>(width) * 2);
  }
  SDL_UnlockSurface(converted);
  SDL_FreeSurface(converted);

  if (auto fault = CreateSurfaceFromPixels(surface, width, height, rows)) {
    return Fault{ErrorMessage(routine, -1, DescribeLoadFailure(fileName))};
  }
  return std::nullopt;
}

void SetSurfaceColorKey(Surface& surface, int mode) {
  if (surface.Empty()) return;
  switch (mode) {
    case 1:
      surface.FindDrawnRuns(kBlack565);
      break;
    case 2:
      surface.FindDrawnRuns(kMagenta565);
      break;
    default:
      break;
  }
}

}  // namespace quindora::modVBDX
