// Drawing surfaces for the pack's pictures and the encoders that turn them into BMP, JPEG and PNG bytes.
#include "raster.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace packbuilder {

// Draws the pack's pictures and turns them into game pixels and files: a Canvas owns a cairo
// ARGB32 surface and its context, sized in surface pixels as scale times the design size. The
// Flatten rules read its premultiplied pixels after a flush and produce a Picture of opaque RGB,
// using the magenta key for transparency. Pictures go out as 24-bit BMP or as JPEG through
// SDL_image, or back onto a canvas with the blits, which write rows directly and then mark the
// surface dirty.
Canvas::Canvas(int width, int height, int scale)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale)),
      width_(width * scale),
      height_(height * scale),
      scale_(scale) {
  // Set before the context exists: the context takes the surface's device transform when it is made.
  if (scale != 1) cairo_surface_set_device_scale(surface_, scale, scale);
  cr_ = cairo_create(surface_);
}

// The moved-from canvas keeps null handles, so its destructor frees nothing; the sizes are copied,
// not reset.
Canvas::Canvas(Canvas&& other) noexcept
    : surface_(std::exchange(other.surface_, nullptr)),
      cr_(std::exchange(other.cr_, nullptr)),
      width_(other.width_),
      height_(other.height_),
      scale_(other.scale_) {}

Canvas& Canvas::operator=(Canvas&& other) noexcept {
  if (this != &other) {
    // The context is destroyed before the surface it draws on, as in the destructor.
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = std::exchange(other.surface_, nullptr);
    cr_ = std::exchange(other.cr_, nullptr);
    width_ = other.width_;
    height_ = other.height_;
    scale_ = other.scale_;
  }
  return *this;
}

Canvas::~Canvas() {
  if (cr_) cairo_destroy(cr_);
  if (surface_) cairo_surface_destroy(surface_);
}

// Coordinates are in surface pixels, not design pixels; the four bytes are read as one
// native-endian word, the layout cairo uses for ARGB32.
std::uint32_t Canvas::PixelAt(int x, int y) const {
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  std::uint32_t value;
  std::memcpy(&value, data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, 4);
  return value;
}

// Unlike PixelAt this does not flush; pending drawing may not be in the row yet.
const std::uint32_t* Canvas::Row(int y) const {
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  return reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) *
                                                           cairo_image_surface_get_stride(surface_));
}

std::uint32_t* Canvas::MutableRow(int y) {
  unsigned char* data = cairo_image_surface_get_data(surface_);
  return reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) *
                                                     cairo_image_surface_get_stride(surface_));
}

// (250, 2, 255) would become pure magenta in RGB565; raising green to 4 keeps one green step, 4
// after the round trip, so it stays visible.
Rgb NudgeOffKey(Rgb c) {
  if (c.r >= 248 && c.g < 4 && c.b >= 248) c.g = 4;
  return c;
}

namespace {

struct Argb {
  int a, r, g, b;  // premultiplied
};

// Alpha is the top byte, then red, green, blue, each still multiplied by alpha.
Argb Unpack(std::uint32_t v) {
  return {static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255),
          static_cast<int>(v & 255)};
}

std::uint8_t Clamp8(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// Rounds to nearest: alpha 128 with red 64 gives (16320 + 64) / 128 = 128.
Rgb Unpremultiply(const Argb& p) {
  if (p.a == 0) return {};
  return {Clamp8((p.r * 255 + p.a / 2) / p.a), Clamp8((p.g * 255 + p.a / 2) / p.a),
          Clamp8((p.b * 255 + p.a / 2) / p.a)};
}

// Premultiplied "over": the colour already carries its coverage, so only the matte is scaled by
// the rest. Alpha 128, red 64 on a matte red of 40 gives 64 + (5080 + 127) / 255 = 84.
Rgb OverMatte(const Argb& p, Rgb matte) {
  const int rest = 255 - p.a;
  return {Clamp8(p.r + (matte.r * rest + 127) / 255), Clamp8(p.g + (matte.g * rest + 127) / 255),
          Clamp8(p.b + (matte.b * rest + 127) / 255)};
}

// Flushes once, then maps every surface pixel, so the picture has the canvas's scaled size.
template <typename PixelRule>
Picture Flatten(const Canvas& canvas, PixelRule rule) {
  Picture picture{canvas.width(), canvas.height(), {}};
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
  canvas.Flush();
  for (int y = 0; y < picture.height; ++y) {
    const std::uint32_t* row = canvas.Row(y);
    for (int x = 0; x < picture.width; ++x) picture.at(x, y) = rule(Unpack(row[x]));
  }
  return picture;
}

}  // namespace

// With the default 128, a pixel of alpha 127 becomes key and one of 128 keeps its unpremultiplied
// colour.
Picture FlattenKeyed(const Canvas& canvas, int threshold) {
  return Flatten(canvas, [threshold](const Argb& p) {
    return p.a >= threshold ? NudgeOffKey(Unpremultiply(p)) : kKeyColour;
  });
}

Picture FlattenOnMatte(const Canvas& canvas, Rgb matte, int threshold) {
  return Flatten(canvas, [threshold, matte](const Argb& p) {
    return p.a >= threshold ? NudgeOffKey(OverMatte(p, matte)) : kKeyColour;
  });
}

// Every pixel stays opaque; a fully transparent one becomes exactly the background colour.
Picture FlattenOpaque(const Canvas& canvas, Rgb background) {
  return Flatten(canvas, [background](const Argb& p) { return OverMatte(p, background); });
}

// Each channel is cut to 5 or 6 bits, and its top bits are copied into the freed low bits so 0
// stays 0 and the maximum becomes 255. Red 200 gives 25, then 200 | 6 = 206.
Rgb ThroughRgb565(Rgb c) {
  const int r5 = c.r >> 3, g6 = c.g >> 2, b5 = c.b >> 3;
  return {static_cast<std::uint8_t>((r5 << 3) | (r5 >> 2)), static_cast<std::uint8_t>((g6 << 2) | (g6 >> 4)),
          static_cast<std::uint8_t>((b5 << 3) | (b5 >> 2))};
}

namespace {

void PutLe16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutLe32(Bytes& out, std::uint32_t v) {
  PutLe16(out, v & 0xFFFF);
  PutLe16(out, v >> 16);
}

}  // namespace

Bytes EncodeBmp24(const Picture& picture) {
  // Rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes, stored as 16.
  const std::uint32_t row_bytes = (static_cast<std::uint32_t>(picture.width) * 3 + 3) & ~3u;
  const std::uint32_t image_bytes = row_bytes * static_cast<std::uint32_t>(picture.height);
  Bytes out;
  out.reserve(54 + image_bytes);
  // BITMAPFILEHEADER
  out.push_back('B');
  out.push_back('M');
  // 54 is the 14-byte file header plus the 40-byte info header.
  PutLe32(out, 54 + image_bytes);  // file size
  PutLe32(out, 0);                 // reserved
  PutLe32(out, 54);                // offset of the pixels
  // BITMAPINFOHEADER
  PutLe32(out, 40);                                          // header size
  PutLe32(out, static_cast<std::uint32_t>(picture.width));   // width
  PutLe32(out, static_cast<std::uint32_t>(picture.height));  // height > 0: rows stored bottom-up
  PutLe16(out, 1);                                           // planes
  PutLe16(out, 24);                                          // bits per pixel
  PutLe32(out, 0);                                           // BI_RGB, uncompressed
  PutLe32(out, image_bytes);                                 // size of the pixel data
  // 2835 pixels per metre.
  PutLe32(out, 2835);                                        // 72 dpi, horizontal
  PutLe32(out, 2835);                                        // 72 dpi, vertical
  PutLe32(out, 0);                                           // colours used
  PutLe32(out, 0);                                           // important colours
  // The last picture row is written first, each pixel in blue, green, red order.
  for (int y = picture.height - 1; y >= 0; --y) {
    for (int x = 0; x < picture.width; ++x) {
      const Rgb& c = picture.at(x, y);
      out.push_back(c.b);
      out.push_back(c.g);
      out.push_back(c.r);
    }
    for (std::uint32_t pad = static_cast<std::uint32_t>(picture.width) * 3; pad < row_bytes; ++pad) {
      out.push_back(0);
    }
  }
  return out;
}

// The pixels are copied row by row at the surface's pitch, which may be wider than width × 3.
std::optional<Bytes> EncodeJpeg(const Picture& picture, int quality, std::string& error) {
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, picture.width, picture.height, 24, SDL_PIXELFORMAT_RGB24);
  if (!surface) {
    error = SDL_GetError();
    return std::nullopt;
  }
  auto* rows = static_cast<std::uint8_t*>(surface->pixels);
  for (int y = 0; y < picture.height; ++y) {
    std::uint8_t* row = rows + static_cast<std::ptrdiff_t>(y) * surface->pitch;
    for (int x = 0; x < picture.width; ++x) {
      const Rgb& c = picture.at(x, y);
      row[x * 3] = c.r;
      row[x * 3 + 1] = c.g;
      row[x * 3 + 2] = c.b;
    }
  }
  // A JPEG never outgrows the raw pixels plus its headers, so one fixed buffer is enough.
  Bytes buffer(static_cast<std::size_t>(picture.width) * picture.height * 3 + 65536);
  // A write past the fixed buffer makes the save fail rather than grow it.
  SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
  std::optional<Bytes> result;
  if (!rw) {
    error = SDL_GetError();
  } else if (IMG_SaveJPG_RW(surface, rw, 0, quality) != 0) {
    error = IMG_GetError();
  } else {
    // The stream position is the number of bytes written, so the buffer shrinks to the JPEG's
    // size.
    buffer.resize(static_cast<std::size_t>(SDL_RWtell(rw)));
    result = std::move(buffer);
  }
  // Closed and freed on every path after the surface exists.
  if (rw) SDL_RWclose(rw);
  SDL_FreeSurface(surface);
  return result;
}

// Only the position is scaled; the picture's pixels are copied one to one, so it should already be
// drawn at the canvas's scale. Pixels falling outside the canvas are skipped one by one.
void BlitKeyed(const Picture& picture, Canvas& target, int x, int y, bool through565) {
  x *= target.scale();
  y *= target.scale();
  target.Flush();
  for (int py = 0; py < picture.height; ++py) {
    const int ty = y + py;
    if (ty < 0 || ty >= target.height()) continue;
    for (int px = 0; px < picture.width; ++px) {
      const int tx = x + px;
      if (tx < 0 || tx >= target.width()) continue;
      Rgb c = picture.at(px, py);
      if (through565) {
        // The key test comes after the RGB565 round trip, so (250, 2, 250), which becomes magenta
        // there, is skipped too; written pixels take the converted colour.
        if (ThroughRgb565(c) == ThroughRgb565(kKeyColour)) continue;
        c = ThroughRgb565(c);
      } else if (c == kKeyColour) {
        continue;
      }
      // Alpha 255 makes the premultiplied value equal to the plain colour.
      const std::uint32_t v = 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
      target.MutableRow(ty)[tx] = v;
    }
  }
  // Needed after writing rows directly, so cairo does not draw over the surface from stale state.
  target.MarkDirty();
}

void BlitOpaque(const Picture& picture, Canvas& target, int x, int y) {
  x *= target.scale();
  y *= target.scale();
  target.Flush();
  for (int py = 0; py < picture.height; ++py) {
    const int ty = y + py;
    if (ty < 0 || ty >= target.height()) continue;
    for (int px = 0; px < picture.width; ++px) {
      const int tx = x + px;
      if (tx < 0 || tx >= target.width()) continue;
      const Rgb c = picture.at(px, py);
      const std::uint32_t v = 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
      target.MutableRow(ty)[tx] = v;
    }
  }
  target.MarkDirty();
}

}  // namespace packbuilder
