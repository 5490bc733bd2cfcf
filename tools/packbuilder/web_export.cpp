// The browser's copy of the pack: every picture the page draws, packed on a few PNG sheets with an index
// naming each picture's place, the felt as a JPEG, and the sounds as WAV files.
#include "web_export.h"

#include <cairo.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "font_sheets.h"
#include "i18n/glyph_set.h"

namespace packbuilder {
namespace {

namespace fs = std::filesystem;

struct Item {
  std::string name;
  const Picture* picture;
  int x = 0, y = 0;  // place on the sheet, in the sheet's pixels
};

struct Sheet {
  std::string file;
  std::vector<Item> items;
  int width = 0, height = 0;
};

// Rows of pictures left to right, a new row when the next one would pass `maxWidth`; a pixel of gap
// keeps a browser's filtering from bleeding one picture into the next.
void Shelve(Sheet& sheet, int maxWidth) {
  constexpr int kGap = 2;
  int x = 0, y = 0, rowHeight = 0;
  for (Item& item : sheet.items) {
    const Picture& p = *item.picture;
    if (x > 0 && x + p.width > maxWidth) {
      x = 0;
      y += rowHeight + kGap;
      rowHeight = 0;
    }
    item.x = x;
    item.y = y;
    x += p.width + kGap;
    rowHeight = std::max(rowHeight, p.height);
    sheet.width = std::max(sheet.width, item.x + p.width);
  }
  sheet.height = y + rowHeight;
}

bool WriteBytes(const fs::path& path, const Bytes& bytes, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) error = "cannot write " + path.string();
  return static_cast<bool>(out);
}

// The sheet as a PNG with alpha: the key colour is where a picture is transparent.
bool WriteSheetPng(const Sheet& sheet, const fs::path& path, std::string& error) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sheet.width, sheet.height);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  std::fill(data, data + static_cast<std::size_t>(stride) * sheet.height, 0);
  for (const Item& item : sheet.items) {
    const Picture& p = *item.picture;
    for (int y = 0; y < p.height; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(item.y + y) * stride) + item.x;
      for (int x = 0; x < p.width; ++x) {
        const Rgb c = p.at(x, y);
        row[x] = c == kKeyColour ? 0u : 0xFF000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
      }
    }
  }
  cairo_surface_mark_dirty(surface);
  const cairo_status_t status = cairo_surface_write_to_png(surface, path.string().c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = "cannot write " + path.string() + ": " + cairo_status_to_string(status);
    return false;
  }
  return true;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// A face's card code: the faces come rank by rank (aces first, kings last), suits C, D, H, S inside each.
int FaceCode(std::size_t index) {
  static constexpr int kRanks[] = {1, 2, 3, 4, 5, 6, 7, 11, 12, 13};
  return (kRanks[index / 4] - 1) * 4 + static_cast<int>(index % 4);
}

std::vector<Sheet> LayOutSheets(const PackArt& art) {
  std::vector<Sheet> sheets;
  for (const DeckArt& deck : art.decks) {
    Sheet sheet{"cards-" + Lower(deck.style->folder) + ".png", {}};
    const std::string prefix = Lower(deck.style->folder) + "/";
    for (std::size_t i = 0; i < deck.faces.size(); ++i)
      sheet.items.push_back({prefix + std::to_string(FaceCode(i)), &deck.faces[i].second});
    sheet.items.push_back({prefix + "back", &deck.back});
    sheet.items.push_back({prefix + "frame", &deck.frame});
    sheet.items.push_back({prefix + "focus", &deck.focus_frame});
    sheet.items.push_back({prefix + "played", &deck.played_outline});
    sheets.push_back(std::move(sheet));
  }
  Sheet misc{"misc.png", {}};
  misc.items = {{"font/hand", &art.hand_font},     {"font/digit", &art.digit_font}, {"font/deluxe", &art.deluxe_font},
                {"score_sheet", &art.score_sheet}, {"rule/horz", &art.horz_rule},   {"rule/vert", &art.vert_rule},
                {"mark/hint", &art.hint_mark},     {"mark/turn", &art.turn_mark},   {"pointer", &art.pointer}};
  // The wider sheets (accented Latin, Greek, typographic marks) on a sheet of their own: the page loads
  // them beside the ASCII ones and draws a letter from them when a text needs it.
  Sheet wide{"fonts-wide.png", {}};
  wide.items = {{"font/hand-wide", &art.hand_font_wide},
                {"font/digit-wide", &art.digit_font_wide},
                {"font/deluxe-wide", &art.deluxe_font_wide}};
  sheets.push_back(std::move(misc));
  sheets.push_back(std::move(wide));
  for (Sheet& sheet : sheets) Shelve(sheet, 1024 * art.scale);
  return sheets;
}

std::string IndexJson(const PackArt& art, const std::vector<Sheet>& sheets) {
  std::ostringstream j;
  j << "{\n  \"scale\": " << art.scale << ",\n  \"felt\": \"felt.jpg\",\n";
  j << "  \"font\": {\"cell\": [" << kFontCellW << ", " << kFontCellH << "], \"columns\": " << kFontColumns
    << ", \"advance\": " << kFontAdvance << ", \"first\": " << kFontFirstCode << ", \"last\": " << kFontLastCode
    << "},\n";
  // The wider sheets' cells: cell 0 is the placeholder, then each range's characters in turn.
  j << "  \"wide\": {\"columns\": " << quindora::kWideSheetColumns << ", \"ranges\": [";
  for (std::size_t i = 0; i < quindora::kWideGlyphRanges.size(); ++i) {
    const quindora::GlyphRange& r = quindora::kWideGlyphRanges[i];
    j << (i ? ", " : "") << "[" << static_cast<std::uint32_t>(r.First) << ", " << static_cast<std::uint32_t>(r.Last) << "]";
  }
  j << "]},\n";
  j << "  \"decks\": [";
  for (std::size_t i = 0; i < art.decks.size(); ++i) {
    const DeckStyle& d = *art.decks[i].style;
    j << (i ? ", " : "") << "{\"name\": \"" << Lower(d.folder) << "\", \"width\": " << d.width
      << ", \"height\": " << d.height << "}";
  }
  j << "],\n  \"sheets\": [";
  for (std::size_t i = 0; i < sheets.size(); ++i) j << (i ? ", " : "") << "\"" << sheets[i].file << "\"";
  j << "],\n  \"items\": {";
  bool first = true;
  for (std::size_t s = 0; s < sheets.size(); ++s) {
    for (const Item& item : sheets[s].items) {
      j << (first ? "\n" : ",\n") << "    \"" << item.name << "\": [" << s << ", " << item.x << ", " << item.y << ", "
        << item.picture->width << ", " << item.picture->height << "]";
      first = false;
    }
  }
  j << "\n  }\n}\n";
  return j.str();
}

}  // namespace

bool WriteWebExport(const PackArt& art, const fs::path& folder, std::string& error) {
  const fs::path artDir = folder / "art" / (std::to_string(art.scale) + "x");
  std::error_code ec;
  fs::create_directories(artDir, ec);
  if (ec) {
    error = "cannot create " + artDir.string() + ": " + ec.message();
    return false;
  }
  const std::vector<Sheet> sheets = LayOutSheets(art);
  for (const Sheet& sheet : sheets) {
    if (!WriteSheetPng(sheet, artDir / sheet.file, error)) return false;
  }
  const std::optional<Bytes> jpeg = EncodeJpeg(art.felt, 88, error);
  if (!jpeg || !WriteBytes(artDir / "felt.jpg", *jpeg, error)) return false;
  const std::string index = IndexJson(art, sheets);
  if (!WriteBytes(artDir / "index.json", Bytes(index.begin(), index.end()), error)) return false;
  if (art.sounds.empty()) return true;
  const fs::path soundDir = folder / "sounds";
  fs::create_directories(soundDir, ec);
  for (const SoundFile& sound : art.sounds) {
    if (!WriteBytes(soundDir / Lower(sound.name), EncodeWav(sound.clip), error)) return false;
  }
  return true;
}

}  // namespace packbuilder
