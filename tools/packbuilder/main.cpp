// packbuilder: draws the game's pictures, synthesises its sounds and writes the resource pack.
#include <SDL.h>
#include <SDL_image.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "contact_sheet.h"
#include "pack_contents.h"
#include "pak_writer.h"
#include "web_export.h"

namespace {

constexpr const char* kUsage =
    "usage: packbuilder --out FILE [--scale N] [--contact-sheet FILE.png]\n"
    "       packbuilder --contact-sheet FILE.png [--scale N]\n"
    "       packbuilder --web FOLDER [--scale N]\n"
    "  --out FILE             write the resource pack (res078.pak) to FILE\n"
    "  --scale N              draw every picture and font sheet N times the size, N from 1 to 4\n"
    "                         (default 1: the standard pack the game loads; res078-2x.pak is --scale 2,\n"
    "                         and a pack drawn larger than 1 holds no sounds)\n"
    "  --contact-sheet FILE   write a PNG showing mock tables and every picture of the pack\n"
    "  --web FOLDER           write the pictures as a browser loads them (FOLDER/art/Nx: PNG sheets,\n"
    "                         the felt, index.json) and, at scale 1, the sounds (FOLDER/sounds, WAV)\n"
    "  --help                 show this help\n";

// Past 4 the felt alone is 3200 x 2400 and no screen needs it.
constexpr int kMaxScale = 4;

// What one run was asked for: an empty path means that output is skipped, and `scale` is 1 unless
// `--scale` set it.
struct Options {
  std::string out;
  std::string contact_sheet;
  std::string web;
  int scale = 1;
};

// A whole number from 1 to kMaxScale, written plainly (no sign, no spaces, no trailing text).
std::optional<int> ParseScale(std::string_view text) {
  // Accepts exactly one character from '1' to '0' + kMaxScale, so "2" gives 2, while "0", "5",
  // "10", "+2" and " 2" are all refused because of their length or range.
  if (text.size() != 1 || text[0] < '1' || text[0] > '0' + kMaxScale) return std::nullopt;
  return text[0] - '0';
}

// nullopt after printing the reason: the caller exits with status 2.
std::optional<Options> ParseArgs(int argc, char** argv, bool& help) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Help wins as soon as it is seen: the arguments after it are not checked, and `o` is returned
    // rather than nullopt, so main must test `help` before `options`.
    if (arg == "--help" || arg == "-h") {
      help = true;
      return o;
    }
    if (arg == "--scale") {
      // A missing value and a bad value both end up as nullopt here, so they print the same
      // message.
      const std::optional<int> scale = i + 1 < argc ? ParseScale(argv[i + 1]) : std::nullopt;
      if (!scale) {
        std::fprintf(stderr, "packbuilder: --scale needs a whole number from 1 to %d\n%s", kMaxScale, kUsage);
        return std::nullopt;
      }
      o.scale = *scale;
      ++i;
      continue;
    }
    // The three path options share one code path. Giving one of them twice keeps the later value.
    std::string* target = arg == "--out"             ? &o.out
                          : arg == "--contact-sheet" ? &o.contact_sheet
                          : arg == "--web"           ? &o.web
                                                     : nullptr;
    if (!target) {
      std::fprintf(stderr, "packbuilder: unknown argument '%s'\n%s", argv[i], kUsage);
      return std::nullopt;
    }
    // An empty argument counts as a missing name, because an empty path would read as "not
    // requested".
    if (i + 1 >= argc || argv[i + 1][0] == '\0') {
      std::fprintf(stderr, "packbuilder: %s needs a file name\n%s", argv[i], kUsage);
      return std::nullopt;
    }
    *target = argv[++i];
  }
  // `--scale` on its own gives nothing to write, so at least one of the three outputs must be
  // named.
  if (o.out.empty() && o.contact_sheet.empty() && o.web.empty()) {
    std::fprintf(stderr, "packbuilder: nothing to do\n%s", kUsage);
    return std::nullopt;
  }
  return o;
}

// Writes next to the target and renames over it, so a failed run never leaves half a file behind.
bool WriteFileAtomically(const std::string& path, const packbuilder::Bytes& bytes) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      std::fprintf(stderr, "packbuilder: cannot create %s\n", temp.c_str());
      return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream is checked again after the close because buffered data may only fail to write
    // while it is being flushed.
    out.close();
    if (!out) {
      std::fprintf(stderr, "packbuilder: cannot write %s\n", temp.c_str());
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return false;
    }
  }
  std::error_code ec;
  // The rename replaces any existing file at `path`, so readers see either the old file or the
  // whole new one.
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::fprintf(stderr, "packbuilder: cannot replace %s: %s\n", path.c_str(), ec.message().c_str());
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

int Run(const Options& options) {
  // The art is drawn once and shared by all three outputs, at whatever scale was chosen.
  const packbuilder::PackArt art = packbuilder::DrawPackArt(options.scale);
  std::string error;
  // The outputs are written in a fixed order: pack, contact sheet, web. The first failure returns
  // 1, and any output already written stays on disk. The one `error` string is reused for each
  // step.
  if (!options.out.empty()) {
    const auto entries = packbuilder::PackEntries(art, error);
    if (!entries) {
      std::fprintf(stderr, "packbuilder: %s\n", error.c_str());
      return 1;
    }
    if (!WriteFileAtomically(options.out, packbuilder::SerializePak(*entries))) return 1;
  }
  if (!options.contact_sheet.empty()) {
    const auto png = packbuilder::ContactSheetPng(art, error);
    if (!png) {
      std::fprintf(stderr, "packbuilder: %s\n", error.c_str());
      return 1;
    }
    if (!WriteFileAtomically(options.contact_sheet, *png)) return 1;
  }
  if (!options.web.empty() && !packbuilder::WriteWebExport(art, options.web, error)) {
    std::fprintf(stderr, "packbuilder: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool help = false;
  const std::optional<Options> options = ParseArgs(argc, argv, help);
  // Exit status 0 for help, 2 for bad arguments, and otherwise what Run returns (0, or 1 when an
  // output fails).
  if (help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!options) return 2;
  // JPEG encoding needs SDL_image's JPEG support; no video or audio is opened.
  IMG_Init(IMG_INIT_JPG);
  const int status = Run(*options);
  // IMG_Quit runs whether Run succeeded or not, pairing with IMG_Init before any of the static
  // teardown below.
  IMG_Quit();
  // Drop cairo's and fontconfig's caches so leak checkers see a clean exit.
  cairo_debug_reset_static_data();
  FcFini();
  return status;
}
