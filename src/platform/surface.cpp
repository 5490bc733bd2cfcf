// Pictures in RGB565: loading BMP files, keeping the decoded pixels, colour keys.
#include "platform/surface.h"

#include <SDL.h>

#include <cstring>
#include <string>
#include <utility>

namespace quindora::modVBDX {
namespace {

// An SDL surface over the given packed rows; the rows must outlive it.
SDL_Surface* WrapPixels(std::vector<std::uint16_t>& pixels, int width, int height) {
  return SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 16, width * 2,
                                            SDL_PIXELFORMAT_RGB565);
}

// A copy that skips `key` when drawn, run-length encoded: a picture that never changes draws
// about twice as fast that way.
SDL_Surface* MakeKeyedCopy(SDL_Surface* opaque, std::uint16_t key) {
  SDL_Surface* copy = SDL_DuplicateSurface(opaque);
  if (copy == nullptr) return nullptr;
  if (SDL_SetColorKey(copy, SDL_TRUE | SDL_RLEACCEL, key) != 0) {
    SDL_FreeSurface(copy);
    return nullptr;
  }
  return copy;
}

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
    Release();
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    pixels_ = std::move(other.pixels_);  // the buffer moves with it, so opaque_ stays valid
    opaque_ = std::exchange(other.opaque_, nullptr);
    keyed_ = std::exchange(other.keyed_, nullptr);
    key_ = std::exchange(other.key_, std::nullopt);
  }
  return *this;
}

Surface::~Surface() { Release(); }

void Surface::Release() {
  SDL_FreeSurface(keyed_);
  SDL_FreeSurface(opaque_);
  keyed_ = nullptr;
  opaque_ = nullptr;
  pixels_.clear();
  width_ = height_ = 0;
  key_.reset();
}

std::optional<Fault> Surface::Rebuild() {
  if (opaque_ == nullptr || !key_) return std::nullopt;
  SDL_Surface* fresh = MakeKeyedCopy(opaque_, *key_);
  if (fresh == nullptr) return SdlFault("CreateSurfaceFromFile");
  SDL_FreeSurface(keyed_);
  keyed_ = fresh;
  return std::nullopt;
}

SDL_Surface* Surface::BlitSource(bool transparent) const {
  return transparent && keyed_ != nullptr ? keyed_ : opaque_;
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
  made.opaque_ = WrapPixels(made.pixels_, width, height);
  if (made.opaque_ == nullptr) return SdlFault("CreateSurfaceFromPixels");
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
  if (surface.opaque_ == nullptr) return;
  std::uint16_t key = 0;
  switch (mode) {
    case 1:
      key = kBlack565;
      break;
    case 2:  // full red plus full blue in the picture's own format
      key = static_cast<std::uint16_t>(surface.opaque_->format->Rmask | surface.opaque_->format->Bmask);
      break;
    default:
      return;
  }
  SDL_Surface* keyed = MakeKeyedCopy(surface.opaque_, key);
  if (keyed == nullptr) return;  // out of memory: the picture stays as it was
  SDL_FreeSurface(surface.keyed_);
  surface.keyed_ = keyed;
  surface.key_ = key;
}

}  // namespace quindora::modVBDX
