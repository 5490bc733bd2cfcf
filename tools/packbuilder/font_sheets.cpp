// The three bitmap font sheets: hand-written ink, clock digits, and a decorated face for the credit line.
#include "font_sheets.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "art_util.h"
#include "i18n/glyph_set.h"
#include "i18n/utf8.h"
#include "table_art.h"

namespace packbuilder {

namespace {

// The ink of a glyph stays inside the first 17 columns of its cell, so the next character (drawn 17
// pixels further on) never covers part of it.
constexpr double kInkRight = kFontAdvance - 0.5;

// One cell's drawing: the character as UTF-8, or empty for the wider sheet's placeholder.
using GlyphPainter = std::function<void(cairo_t*, const std::string&)>;

// The characters of a sheet by cell: codes 32 to 126 on the ASCII sheet; the placeholder and the glyph
// set on the wider one.
std::vector<std::string> SheetCharacters(FontSheet which) {
  std::vector<std::string> cells;
  if (which == FontSheet::Ascii) {
    for (int code = kFontFirstCode; code <= kFontLastCode; ++code) cells.emplace_back(1, static_cast<char>(code));
    return cells;
  }
  cells.emplace_back();  // the placeholder
  for (int cell = 1; cell <= quindora::WideGlyphCount(); ++cell) {
    const char32_t code = quindora::WideCellCode(cell);
    // The Greek question mark is the semicolon by another code, and the faces draw it only as that.
    std::string text;
    quindora::utf8::Append(text, code == 0x037E ? U';' : code);
    cells.push_back(text);
  }
  return cells;
}

int SheetRows(FontSheet which) { return which == FontSheet::Ascii ? kFontRows : quindora::kWideSheetRows; }

Canvas PaintSheet(int scale, FontSheet which, const GlyphPainter& paint) {
  Canvas sheet(kFontCellW * kFontColumns, kFontCellH * SheetRows(which), scale);
  cairo_t* cr = sheet.cr();
  const std::vector<std::string> cells = SheetCharacters(which);
  for (std::size_t n = 0; n < cells.size(); ++n) {
    const int cx = static_cast<int>(n % kFontColumns) * kFontCellW, cy = static_cast<int>(n / kFontColumns) * kFontCellH;
    cairo_save(cr);
    cairo_rectangle(cr, cx, cy, kFontAdvance, kFontCellH);
    cairo_clip(cr);
    cairo_translate(cr, cx, cy);
    paint(cr, cells[n]);
    cairo_restore(cr);
  }
  return sheet;
}

// The placeholder for a character the font lacks: an empty box the size of a capital letter, plainly
// not a letter, so a missing glyph is seen rather than guessed at.
void PlaceholderPath(cairo_t* cr, double baseline, double cap_height) {
  const double left = 3.5, right = kFontAdvance - 3.5;
  cairo_rectangle(cr, left, baseline - cap_height, right - left, cap_height);
  cairo_rectangle(cr, left + 2, baseline - cap_height + 2, right - left - 4, cap_height - 4);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
}

// Places the outline of one character of the current font as a path: centred in the advance, squeezed
// to fit `max_w` and the cell's height, its baseline on `baseline`.
void GlyphPath(cairo_t* cr, const std::string& text, double baseline, double max_w, double top_limit,
               double bottom_limit) {
  cairo_text_extents_t ext;
  cairo_text_extents(cr, text.c_str(), &ext);
  if (ext.width <= 0) return;
  double sx = ext.width > max_w ? max_w / ext.width : 1.0;
  double sy = 1.0;
  const double top = baseline + ext.y_bearing, bottom = baseline + ext.y_bearing + ext.height;
  if (top < top_limit) sy = std::min(sy, (baseline - top_limit) / -ext.y_bearing);
  if (bottom > bottom_limit && ext.y_bearing + ext.height > 0) {
    sy = std::min(sy, (bottom_limit - baseline) / (ext.y_bearing + ext.height));
  }
  sx = std::min(sx, sy);
  cairo_save(cr);
  cairo_translate(cr, kFontAdvance / 2.0 - (ext.x_bearing + ext.width / 2) * sx, baseline);
  cairo_scale(cr, sx, sy);
  cairo_move_to(cr, 0, 0);
  cairo_text_path(cr, text.c_str());
  cairo_restore(cr);
}

}  // namespace

Picture DrawHandwritingFont(Rgb paper, int scale, FontSheet which) {
  const Canvas sheet = PaintSheet(scale, which, [](cairo_t* cr, const std::string& ch) {
    cairo_select_font_face(cr, "Z003", CAIRO_FONT_SLANT_ITALIC, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 31);
    if (ch.empty()) {
      PlaceholderPath(cr, 19, 15);
    } else {
      GlyphPath(cr, ch, 19, kInkRight - 1.0, 0.5, 26.5);
    }
    SetColour(cr, kInk);
    cairo_fill_preserve(cr);
    // A touch of extra weight, as a broad nib gives.
    cairo_set_line_width(cr, 0.45);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
  });
  return FlattenOnMatte(sheet, paper, 48);
}

Picture DrawDeluxeFont(Rgb felt, int scale, FontSheet which) {
  const Canvas sheet = PaintSheet(scale, which, [](cairo_t* cr, const std::string& ch) {
    cairo_select_font_face(cr, "URW Bookman", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 24);
    if (ch.empty()) {
      PlaceholderPath(cr, 20, 16);
    } else {
      GlyphPath(cr, ch, 20, kInkRight - 2.6, 1.8, 25.8);
    }
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Dark edge first, then the gilding with a bright top and a deep bottom.
    SetColour(cr, Hex(0x1f1404));
    cairo_set_line_width(cr, 2.4);
    cairo_stroke_preserve(cr);
    cairo_pattern_t* gold = cairo_pattern_create_linear(0, 3, 0, 21);
    AddStop(gold, 0.0, Hex(0xfff6c8));
    AddStop(gold, 0.45, Hex(0xf2c44a));
    AddStop(gold, 0.55, Hex(0xd89a22));
    AddStop(gold, 1.0, Hex(0xa8701a));
    cairo_set_source(cr, gold);
    cairo_fill(cr);
    cairo_pattern_destroy(gold);
  });
  return FlattenOnMatte(sheet, felt, 40);
}

namespace {

// Segments of a 14-segment display: a-f as on a seven-segment digit, g/G the two halves of the
// middle bar, h i j the upper diagonals and centre bar, k l m the lower ones.
const char* SegmentsOf(char ch) {
  if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  switch (ch) {
    case '0':
      return "abcdef";
    case '1':
      return "bc";
    case '2':
      return "abdegG";
    case '3':
      return "abcdgG";
    case '4':
      return "bcfgG";
    case '5':
      return "acdfgG";
    case '6':
      return "acdefgG";
    case '7':
      return "abc";
    case '8':
      return "abcdefgG";
    case '9':
      return "abcdfgG";
    case 'A':
      return "abcefgG";
    case 'B':
      return "abcdGil";
    case 'C':
      return "adef";
    case 'D':
      return "abcdil";
    case 'E':
      return "adefg";
    case 'F':
      return "aefg";
    case 'G':
      return "acdefG";
    case 'H':
      return "bcefgG";
    case 'I':
      return "adil";
    case 'J':
      return "bcde";
    case 'K':
      return "efgjm";
    case 'L':
      return "def";
    case 'M':
      return "bcefhj";
    case 'N':
      return "bcefhm";
    case 'O':
      return "abcdef";
    case 'P':
      return "abefgG";
    case 'Q':
      return "abcdefm";
    case 'R':
      return "abefgGm";
    case 'S':
      return "acdhG";
    case 'T':
      return "ail";
    case 'U':
      return "bcdef";
    case 'V':
      return "efjk";
    case 'W':
      return "bcefkm";
    case 'X':
      return "hjkm";
    case 'Y':
      return "hjl";
    case 'Z':
      return "adjk";
    case '!':
      return "i.";
    case '"':
      return "fi";
    case '#':
      return "bcdgGil";
    case '$':
      return "acdfgGil";
    case '%':
      return "cfjkgG";
    case '&':
      return "adehjgm";
    case '\'':
      return "i";
    case '(':
      return "jm";
    case ')':
      return "hk";
    case '*':
      return "gGhijklm";
    case '+':
      return "gGil";
    case ',':
      return ",";
    case '-':
      return "gG";
    case '.':
      return ".";
    case '/':
      return "jk";
    case ':':
      return ":";
    case ';':
      return ";";
    case '<':
      return "jm";
    case '=':
      return "dgG";
    case '>':
      return "hk";
    case '?':
      return "abGl";
    case '@':
      return "abdefGi";
    case '[':
      return "adef";
    case '\\':
      return "hm";
    case ']':
      return "abcd";
    case '^':
      return "km";
    case '_':
      return "d";
    case '`':
      return "h";
    case '{':
      return "adgil";
    case '|':
      return "il";
    case '}':
      return "adGil";
    case '~':
      return "kgGj";
    default:
      return "";
  }
}

struct Seg {
  double x0, y0, x1, y1;
};

// Segment ends in a unit box (0..1 both ways, y down).
bool SegmentLine(char s, Seg& out) {
  switch (s) {
    case 'a':
      out = {0, 0, 1, 0};
      return true;
    case 'b':
      out = {1, 0, 1, 0.5};
      return true;
    case 'c':
      out = {1, 0.5, 1, 1};
      return true;
    case 'd':
      out = {0, 1, 1, 1};
      return true;
    case 'e':
      out = {0, 0.5, 0, 1};
      return true;
    case 'f':
      out = {0, 0, 0, 0.5};
      return true;
    case 'g':
      out = {0, 0.5, 0.5, 0.5};
      return true;
    case 'G':
      out = {0.5, 0.5, 1, 0.5};
      return true;
    case 'h':
      out = {0, 0, 0.5, 0.5};
      return true;
    case 'i':
      out = {0.5, 0, 0.5, 0.5};
      return true;
    case 'j':
      out = {1, 0, 0.5, 0.5};
      return true;
    case 'k':
      out = {0.5, 0.5, 0, 1};
      return true;
    case 'l':
      out = {0.5, 0.5, 0.5, 1};
      return true;
    case 'm':
      out = {0.5, 0.5, 1, 1};
      return true;
    default:
      return false;
  }
}

// The digit box in the cell and its italic slant.
constexpr double kBoxX = 3.0, kBoxY = 3.5, kBoxW = 11.0, kBoxH = 19.0, kSlant = 0.10, kThick = 2.3;

void ToCell(double u, double v, double& x, double& y) {
  x = kBoxX + u * kBoxW + (0.5 - v) * kBoxH * kSlant;
  y = kBoxY + v * kBoxH;
}

void SegmentPath(cairo_t* cr, const Seg& s) {
  double ax, ay, bx, by;
  ToCell(s.x0, s.y0, ax, ay);
  ToCell(s.x1, s.y1, bx, by);
  const double dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
  const double ux = dx / len, uy = dy / len, nx = -uy, ny = ux;
  const bool straight = std::abs(dx) < 1e-6 || std::abs(dy) < 1e-6 || std::abs(dx) < len * 0.25;
  const double gap = 0.7, t = kThick / 2;
  if (straight || std::abs(dy) < 1e-6) {
    // Bar with pointed ends, like a real display segment.
    const double a0x = ax + ux * gap, a0y = ay + uy * gap, b0x = bx - ux * gap, b0y = by - uy * gap;
    cairo_move_to(cr, a0x, a0y);
    cairo_line_to(cr, a0x + ux * t + nx * t, a0y + uy * t + ny * t);
    cairo_line_to(cr, b0x - ux * t + nx * t, b0y - uy * t + ny * t);
    cairo_line_to(cr, b0x, b0y);
    cairo_line_to(cr, b0x - ux * t - nx * t, b0y - uy * t - ny * t);
    cairo_line_to(cr, a0x + ux * t - nx * t, a0y + uy * t - ny * t);
    cairo_close_path(cr);
  } else {
    const double g = gap + t * 0.7, w = t * 0.75;
    const double a0x = ax + ux * g, a0y = ay + uy * g, b0x = bx - ux * g, b0y = by - uy * g;
    cairo_move_to(cr, a0x + nx * w, a0y + ny * w);
    cairo_line_to(cr, b0x + nx * w, b0y + ny * w);
    cairo_line_to(cr, b0x - nx * w, b0y - ny * w);
    cairo_line_to(cr, a0x - nx * w, a0y - ny * w);
    cairo_close_path(cr);
  }
}

void DotPath(cairo_t* cr, double u, double v, double r) {
  double x, y;
  ToCell(u, v, x, y);
  cairo_new_sub_path(cr);
  cairo_rectangle(cr, x - r, y - r, 2 * r, 2 * r);
}

// The placeholder of the digit face: every segment lit, which no character shows.
constexpr const char* kAllSegments = "abcdefgGhijklm";

// On the wider sheet the digit face shows each letter as the capital it looks like: accents are beyond
// its segments, and many Greek capitals are Latin ones. What has no look-alike gets the placeholder.
char32_t DigitBaseLetter(char32_t code) {
  // Latin-1 from U+00C0: the base letter of each accented one ('?' none), capitals and small alike.
  static constexpr std::string_view kLatin1 = "AAAAAAACEEEEIIII" "DNOOOOO?OUUUUY??" "AAAAAAACEEEEIIII" "?NOOOOO?OUUUUY?Y";
  if (code >= 0xC0 && code <= 0xFF) return static_cast<char32_t>(kLatin1[code - 0xC0]);
  if (code >= 0x3B1 && code <= 0x3C9 && code != 0x3C2) return code - 0x20;  // small Greek to capital
  // Greek letters with tonos or dialytika, and the final sigma, to their plain capital.
  static constexpr std::pair<char32_t, char32_t> kGreekAccented[] = {
      {0x386, 0x391}, {0x388, 0x395}, {0x389, 0x397}, {0x38A, 0x399}, {0x38C, 0x39F}, {0x38E, 0x3A5},
      {0x38F, 0x3A9}, {0x390, 0x399}, {0x3AA, 0x399}, {0x3AB, 0x3A5}, {0x3AC, 0x391}, {0x3AD, 0x395},
      {0x3AE, 0x397}, {0x3AF, 0x399}, {0x3B0, 0x3A5}, {0x3C2, 0x3A3}, {0x3CA, 0x399}, {0x3CB, 0x3A5},
      {0x3CC, 0x39F}, {0x3CD, 0x3A5}, {0x3CE, 0x3A9}};
  for (const auto& [accented, plain] : kGreekAccented) {
    if (code == accented) return plain;
  }
  if (code == 0x152 || code == 0x153) return 'E';
  if (code == 0x178) return 'Y';
  if (code == 0x2013 || code == 0x2014) return '-';
  if (code == 0x2018 || code == 0x2019 || code == 0x201A) return '\'';
  if (code == 0x201C || code == 0x201D || code == 0x201E) return '"';
  if (code == 0x2026) return '.';
  if (code == 0xA0 || code == 0x2009 || code == 0x202F) return ' ';
  return code;
}

// Segments of the Greek capitals Α to Ω (U+0391 to U+03A9; nullptr: no look-alike).
constexpr const char* kGreekCapitalSegments[] = {
    "abcefgG", "abcdGil", "aef", "dkm", "adefg", "adjk", "bcefgG", nullptr, "adil", "efgjm", "km", "bcefhj",
    "bcefhm", nullptr, "abcdef", "abcef", "abefgG", nullptr, "adhk", "ail", "hjl", nullptr, "hjkm", nullptr,
    nullptr};

// The segments of one cell of a sheet: the ASCII character's, or on the wider sheet its look-alike's.
const char* CellSegments(const std::string& ch, FontSheet which) {
  if (which == FontSheet::Ascii) return SegmentsOf(ch[0]);
  if (ch.empty()) return kAllSegments;
  const char32_t base = DigitBaseLetter(quindora::utf8::Decode(ch, 0).Code);
  if (base == ' ') return "";
  if (base >= 0x391 && base <= 0x3A9) {
    const char* segments = kGreekCapitalSegments[base - 0x391];
    return segments ? segments : kAllSegments;
  }
  if (base > ' ' && base < 0x7F && base != '?') return SegmentsOf(static_cast<char>(base));
  return kAllSegments;
}

void DigitGlyphPath(cairo_t* cr, const char* segments) {
  for (const char* s = segments; *s; ++s) {
    Seg seg;
    if (SegmentLine(*s, seg)) {
      SegmentPath(cr, seg);
    } else if (*s == '.') {
      DotPath(cr, 0.5, 1.0, 1.4);
    } else if (*s == ':') {
      DotPath(cr, 0.5, 0.28, 1.5);
      DotPath(cr, 0.5, 0.74, 1.5);
    } else if (*s == ',' || *s == ';') {
      DotPath(cr, 0.5, 0.94, 1.4);
      SegmentPath(cr, {0.5, 0.98, 0.25, 1.18});
      if (*s == ';') DotPath(cr, 0.5, 0.34, 1.4);
    }
  }
}

}  // namespace

Picture DrawDigitFont(Rgb felt, int scale, FontSheet which) {
  // The glow is worked out pixel by pixel, so its sizes are in this sheet's own pixels.
  const int rows = SheetRows(which);
  const int kW = kFontCellW * kFontColumns * scale, kH = kFontCellH * rows * scale;
  const int cell_w = kFontCellW * scale, cell_h = kFontCellH * scale, advance = kFontAdvance * scale;
  // Lit segments alone, to blur into a glow.
  const Canvas lit = PaintSheet(scale, which, [which](cairo_t* cr, const std::string& ch) {
    DigitGlyphPath(cr, CellSegments(ch, which));
    SetColour(cr, Hex(0xffffff));
    cairo_fill(cr);
  });
  lit.Flush();
  std::vector<double> glow(static_cast<std::size_t>(kW) * kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) glow[y * kW + x] = (lit.Row(y)[x] >> 24) / 255.0;
  }
  // Two passes of a 3 x 3 box at the standard size. A larger sheet widens the box to `scale` pixels
  // each side and takes the number of passes that keeps the glow's spread the same in table units
  // (a box of radius r spreads r(r + 1) / 3 square pixels a pass): 2 at scale 1, 3 at 2 to 4.
  const int radius = scale;
  const int passes = static_cast<int>(std::lround(4.0 * scale / (scale + 1)));
  std::vector<double> blurred = glow;
  for (int pass = 0; pass < passes; ++pass) {
    std::vector<double> tmp = blurred;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        double s = 0;
        int n = 0;
        for (int dy = -radius; dy <= radius; ++dy) {
          for (int dx = -radius; dx <= radius; ++dx) {
            const int sx = x + dx, sy = y + dy;
            // Keep each cell's glow inside its own cell.
            if (sx < 0 || sy < 0 || sx >= kW || sy >= kH || sx / cell_w != x / cell_w ||
                sy / cell_h != y / cell_h || sx % cell_w >= advance) {
              continue;
            }
            s += tmp[sy * kW + sx];
            ++n;
          }
        }
        blurred[y * kW + x] = n ? s / n : 0;
      }
    }
  }
  Canvas sheet(kFontCellW * kFontColumns, kFontCellH * rows, scale);
  sheet.Flush();
  const Colour glow_colour = Hex(0xff8a1c);
  for (int y = 0; y < kH; ++y) {
    std::uint32_t* row = sheet.MutableRow(y);
    for (int x = 0; x < kW; ++x) {
      const double a = std::min(1.0, blurred[y * kW + x] * 0.9);
      if (x % cell_w >= advance) continue;
      const auto p = [a](double c) { return static_cast<std::uint32_t>(std::lround(c * a * 255)); };
      row[x] = (p(1.0) << 24) | (p(glow_colour.r) << 16) | (p(glow_colour.g) << 8) | p(glow_colour.b);
    }
  }
  sheet.MarkDirty();
  cairo_t* cr = sheet.cr();
  const std::vector<std::string> cells = SheetCharacters(which);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const int n = static_cast<int>(i);
    cairo_save(cr);
    cairo_translate(cr, (n % kFontColumns) * kFontCellW, (n / kFontColumns) * kFontCellH);
    DigitGlyphPath(cr, CellSegments(cells[i], which));
    cairo_pattern_t* p = cairo_pattern_create_linear(0, kBoxY, 0, kBoxY + kBoxH);
    AddStop(p, 0, Hex(0xffe6a6));
    AddStop(p, 0.5, Hex(0xffc04a));
    AddStop(p, 1, Hex(0xffa42a));
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
  }
  return FlattenOnMatte(sheet, felt, 28);
}

}  // namespace packbuilder
