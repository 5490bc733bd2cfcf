// Pictures in RGB565: loading BMP files (their size checked from the header first), keeping the decoded
// pixels, colour keys.
#include "platform/surface.h"

#include "platform/resample.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "i18n/i18n.h"

namespace quindora::modVBDX {
namespace {

// Builds the message for a picture SDL refused: SDL's last error, with the file's name added
// unless that error already contains it. ConvertWithSdl's failures leave their reason there,
// including the size mismatch it sets itself.
std::string DescribeLoadFailure(const std::filesystem::path& fileName) {
  std::string text = SDL_GetError();
  const std::string name = fileName.string();
  if (text.find(name) == std::string::npos) text += " (" + name + ")";
  return text;
}

// A BMP file of the largest picture the game takes: the longest headers, a full palette, 32-bit rows.
constexpr std::int64_t kMaxBmpFileBytes =
    14 + 124 + 256 * 4 + std::int64_t{kMaxPictureSide} * kMaxPictureSide * 4;

// Reads a whole picture file, provided it is no longer than the largest picture's file; else says why not.
std::optional<std::string> ReadPictureFile(const std::filesystem::path& fileName,
                                           std::vector<std::uint8_t>& bytes) {
  const std::string name = fileName.string();
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Printf(_("cannot open %s: %s"), name.c_str(), std::strerror(errno));
  struct stat info {};
  std::optional<std::string> problem;
  if (::fstat(fd, &info) != 0) {
    problem = Printf(_("cannot examine %s: %s"), name.c_str(), std::strerror(errno));
  } else if (!S_ISREG(info.st_mode)) {
    problem = Printf(_("%s is not a file"), name.c_str());
  } else if (info.st_size > kMaxBmpFileBytes) {
    problem = Printf(_("%s is %lld bytes long, more than any picture of at most %d x %d pixels needs"), name.c_str(),
                     static_cast<long long>(info.st_size), static_cast<int>(kMaxPictureSide),
                     static_cast<int>(kMaxPictureSide));
  } else {
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    // EINTR is retried. Any other error records the problem and stops. A read of 0 means the file
    // ended sooner than fstat said, so `bytes` is trimmed to what arrived and the header check
    // later sees the shorter file.
    while (done < bytes.size()) {
      const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) problem = Printf(_("cannot read %s: %s"), name.c_str(), std::strerror(errno));
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
  }
  ::close(fd);
  return problem;
}

// Plain 24-bit rows (blue, green, red; each row padded to 4 bytes) to RGB565, dropping the low bits of
// each channel as SDL's conversion does. False when the file ends before the last pixel.
bool ConvertBgr24Rows(const BmpHeader& header, std::span<const std::uint8_t> bmp,
                      std::span<std::uint16_t> rows) {
  const auto width = static_cast<std::size_t>(header.width);
  const auto height = static_cast<std::size_t>(header.height);
  const std::size_t stride = BmpRowBytes(width, 24);
  // pixelOffset is compared first so the subtraction cannot wrap. The last row needs only its
  // pixels, not its padding. Example: width 5, height 2, rows padded to 16 bytes: 16 + 15 = 31
  // bytes must follow pixelOffset. The caller guarantees height is at least 1, so height - 1 does
  // not wrap.
  if (header.pixelOffset > bmp.size() ||
      (height - 1) * stride + width * 3 > bmp.size() - header.pixelOffset) {
    return false;
  }
  for (std::size_t y = 0; y < height; ++y) {
    // A bottom-up file stores its last row first. With height 3, output row 0 comes from stored
    // row 2.
    const std::size_t stored = header.topDown ? y : height - 1 - y;
    const std::uint8_t* source = bmp.data() + header.pixelOffset + stored * stride;
    std::uint16_t* target = rows.data() + y * width;
    // Each stored pixel is blue, green, red, so source[2] is red.
    for (std::size_t x = 0; x < width; ++x, source += 3) target[x] = Rgb565(source[2], source[1], source[0]);
  }
  return true;
}

// Any other BMP (palettes, 16 or 32 bits, run-length coded) through SDL's loader and converter; its size
// has been checked from the header already. False with SDL's error set when SDL refuses it.
bool ConvertWithSdl(std::span<const std::uint8_t> bmp, std::span<std::uint16_t> rows, int width, int height) {
  // The 1 makes SDL free the memory stream itself, whether or not loading succeeds.
  SDL_Surface* loaded = SDL_LoadBMP_RW(SDL_RWFromConstMem(bmp.data(), static_cast<int>(bmp.size())), 1);
  if (loaded == nullptr) return false;
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB565, 0);
  SDL_FreeSurface(loaded);
  if (converted == nullptr) return false;
  // `rows` was sized from the header, so a picture SDL decodes at another size is refused rather
  // than copied past its end.
  const bool fits = converted->w == width && converted->h == height;
  if (fits) {
    SDL_LockSurface(converted);
    // Copied row by row because SDL's pitch may be wider than width * 2 bytes.
    for (int y = 0; y < height; ++y) {
      std::memcpy(rows.data() + static_cast<std::size_t>(y) * width,
                  static_cast<const std::uint8_t*>(converted->pixels) +
                      static_cast<std::size_t>(y) * converted->pitch,
                  static_cast<std::size_t>(width) * 2);
    }
    SDL_UnlockSurface(converted);
  } else {
    SDL_SetError("the picture's size differs from its header's");
  }
  SDL_FreeSurface(converted);
  return fits;
}

}  // namespace

// The members start at their defaults, then the move assignment takes over everything from
// `other`.
Surface::Surface(Surface&& other) noexcept { *this = std::move(other); }

// `other` is left as a default Surface: no pixels, no key, no shown copy and no larger source.
Surface& Surface::operator=(Surface&& other) noexcept {
  if (this != &other) {
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    pixels_ = std::exchange(other.pixels_, {});
    key_ = std::exchange(other.key_, std::nullopt);
    runs_ = std::exchange(other.runs_, {});
    row_starts_ = std::exchange(other.row_starts_, {});
    bands_ = std::exchange(other.bands_, {});
    shown_ = std::exchange(other.shown_, nullptr);
    shown_width_ = std::exchange(other.shown_width_, 0);
    shown_height_ = std::exchange(other.shown_height_, 0);
    larger_source_ = std::exchange(other.larger_source_, nullptr);
  }
  return *this;
}

const Surface& Surface::Shown() const {
  // When no shown size is set, or there is nothing to draw, the picture is returned as it is.
  if (shown_width_ == 0 || Empty()) return *this;
  if (!shown_) {
    // Made when first drawn, so a start-up resamples only what its first frame shows. Shrinking a
    // larger drawing keeps more detail than stretching the described one.
    std::optional<Surface> larger;
    if (larger_source_ && shown_width_ > width_) larger = larger_source_();
    const Surface& from = larger ? *larger : *this;
    auto made = std::make_shared<Surface>();
    // When ResamplePicture's result is set, the copy is cached as an empty picture. It is not
    // tried again until SetShownSize changes the size.
    if (ResamplePicture(from, shown_width_, shown_height_, *made)) *made = Surface{};  // drawn as nothing
    shown_ = std::move(made);
  }
  return *shown_;
}

void Surface::SetShownSize(int width, int height) {
  // The same size keeps the cached copy. A new size drops it, and the next Shown makes it again.
  if (width == shown_width_ && height == shown_height_) return;
  shown_width_ = width;
  shown_height_ = height;
  shown_ = nullptr;
}

void Surface::SetShown(Surface scaled) {
  // Takes its size from the copy, so a later SetShownSize with that size keeps it.
  shown_width_ = scaled.Width();
  shown_height_ = scaled.Height();
  shown_ = std::make_shared<const Surface>(std::move(scaled));
}

void Surface::FindDrawnRuns(std::uint16_t key) {
  std::vector<DrawnRun> runs;
  std::vector<std::uint32_t> rowStarts{0};
  std::vector<RowBand> bands;
  // Per row: skip key pixels, then take the next stretch of non-key pixels as a run. Example:
  // width 6 with the key at columns 0 and 5 gives one run, [1, 6)... the run is [1, 5). A row of
  // only key pixels adds no run and is not clean.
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
    // A band starts whenever cleanliness changes from the row above. Otherwise the current band
    // just grows by this row.
    if (bands.empty() || bands.back().Clean != clean) bands.push_back({y, y, clean});
    bands.back().Bottom = y + 1;
    // row_starts_ ends with height_ + 1 entries, so DrawnRuns(y) can read entry y + 1 for the last
    // row as well.
    rowStarts.push_back(static_cast<std::uint32_t>(runs.size()));
  }
  runs_ = std::move(runs);
  row_starts_ = std::move(rowStarts);
  bands_ = std::move(bands);
  key_ = key;
}

std::optional<Fault> Surface::Rebuild() {
  // The decoded pixels are kept, so only the runs and bands are recomputed. Nothing here can fail.
  if (key_) FindDrawnRuns(*key_);
  return std::nullopt;
}

std::optional<Fault> CreateSurfaceTakingPixels(Surface& surface, int width, int height,
                                               std::vector<std::uint16_t>&& pixels) {
  // The pixel count is compared in size_t, so width * height cannot overflow int.
  if (width <= 0 || height <= 0 || width > kMaxMadePictureSide || height > kMaxMadePictureSide ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return Fault{ErrorMessage("CreateSurfaceFromPixels", -1,
                              Printf(_("picture size %d x %d does not fit its %zu pixels"), width, height,
                                     pixels.size()))};
  }
  // The new Surface is built in a local first, so on failure `surface` is untouched. On success
  // its old key, runs, shown copy and larger source are all replaced by defaults.
  Surface made;
  made.width_ = width;
  made.height_ = height;
  made.pixels_ = std::move(pixels);
  surface = std::move(made);
  return std::nullopt;
}

std::optional<Fault> CreateSurfaceFromPixels(Surface& surface, int width, int height,
                                             std::span<const std::uint16_t> pixels) {
  return CreateSurfaceTakingPixels(surface, width, height, std::vector<std::uint16_t>(pixels.begin(), pixels.end()));
}

std::optional<Fault> CreateSurfaceFromFile(Surface& surface, const std::filesystem::path& fileName,
                                           std::string_view routine) {
  std::vector<std::uint8_t> bytes;
  // Read problems are reported under the caller's routine name. The bytes are then parsed as an
  // in-memory BMP.
  if (auto problem = ReadPictureFile(fileName, bytes)) return Fault{ErrorMessage(routine, -1, *problem)};
  return CreateSurfaceFromBmp(surface, bytes, fileName, routine);
}

std::optional<Fault> CreateSurfaceFromBmp(Surface& surface, std::span<const std::uint8_t> bmp,
                                          const std::filesystem::path& fileName, std::string_view routine,
                                          int maxSide) {
  const auto fail = [&](const std::string& why) {
    return Fault{ErrorMessage(routine, -1, why + " (" + fileName.string() + ")")};
  };
  const std::optional<BmpHeader> header = ReadBmpHeader(bmp);
  if (!header) return fail(_("not a BMP picture"));
  // The header's size is checked before `rows` is allocated from it, so a false header cannot ask
  // for a huge buffer.
  if (header->width <= 0 || header->height <= 0 || header->width > maxSide || header->height > maxSide) {
    return fail(Printf(_("picture too large or empty: its header claims %lld x %lld pixels, the game takes at "
                         "most %d x %d"),
                       static_cast<long long>(header->width), static_cast<long long>(header->height), maxSide,
                       maxSide));
  }
  const int width = static_cast<int>(header->width);
  const int height = static_cast<int>(header->height);
  std::vector<std::uint16_t> rows(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // Only uncompressed 24-bit pictures take the direct conversion. Every other layout goes through
  // SDL.
  if (header->bitsPerPixel == 24 && header->compression == 0) {
    // Every picture of the game's pack: converted here, row by row, as SDL would convert it.
    if (!ConvertBgr24Rows(*header, bmp, rows)) return fail(_("the picture's pixels end early"));
  } else if (!ConvertWithSdl(bmp, rows, width, height)) {
    return Fault{ErrorMessage(routine, -1, DescribeLoadFailure(fileName))};
  }
  Surface made;
  made.width_ = width;
  made.height_ = height;
  made.pixels_ = std::move(rows);
  surface = std::move(made);
  return std::nullopt;
}

void SetSurfaceColorKey(Surface& surface, int mode) {
  // An empty picture has no rows to scan. It is left unkeyed.
  if (surface.Empty()) return;
  // A sheet shared by several fonts is keyed once: the same key finds the same runs again.
  if ((mode == 1 && surface.key_ == kBlack565) || (mode == 2 && surface.key_ == kMagenta565)) return;
  // An unknown mode returns without touching any key already set.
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
