// A review picture of the whole pack: mock tables composed as the game draws them, then every picture.
// A pack drawn at a larger scale gets a sheet of the same layout at that scale, its pictures pixel for
// pixel.
#include "contact_sheet.h"

#include <algorithm>
#include <cmath>

#include "font_sheets.h"
#include "i18n/glyph_set.h"
#include "i18n/utf8.h"
#include "table_art.h"

namespace packbuilder {

namespace {

// Copies cell `n` out of a font sheet laid out kFontColumns cells to a row. Cell n sits at column
// n % kFontColumns and row n / kFontColumns, and each cell is kFontCellW by kFontCellH times the
// target's scale. A negative index, or a cell reaching past the sheet, draws nothing.
void BlitCell(const Picture& sheet, int n, Canvas& target, int x, int y) {
  const int cell_w = kFontCellW * target.scale(), cell_h = kFontCellH * target.scale();
  const int sx = (n % kFontColumns) * cell_w, sy = (n / kFontColumns) * cell_h;
  if (n < 0 || sx + cell_w > sheet.width || sy + cell_h > sheet.height) return;
  // The cell is copied into a Picture of its own, so BlitKeyed works on that one cell and not on
  // the whole sheet.
  Picture cell{cell_w, cell_h, {}};
  cell.pixels.reserve(static_cast<std::size_t>(cell_w) * cell_h);
  for (int py = 0; py < cell_h; ++py) {
    for (int px = 0; px < cell_w; ++px) cell.pixels.push_back(sheet.at(sx + px, sy + py));
  }
  BlitKeyed(cell, target, x, y);
}

// Writes UTF-8 text with a font's sheets the way the game does: one cell per character, 17 pixels apart
// (at the standard size; the target's scale multiplies both); ASCII from `font`, the rest from `wide`,
// the placeholder for what neither has.
void BitmapText(const Picture& font, Canvas& target, int x, int y, const std::string& text,
                const Picture* wide = nullptr) {
  // `i` counts decoded characters, not bytes. `at` moves by each step's byte length while the pen
  // moves one advance per character, so a two-byte letter takes one cell.
  int i = 0;
  for (std::size_t at = 0; at < text.size(); ++i) {
    const quindora::utf8::Step step = quindora::utf8::Decode(text, at);
    at += step.Bytes;
    const int pen = x + i * kFontAdvance;
    if (step.Valid && step.Code >= 32 && step.Code < 127) {
      BlitCell(font, static_cast<int>(step.Code) - kFontFirstCode, target, pen, y);
    } else if (wide != nullptr) {
      BlitCell(*wide, quindora::WideCell(step.Code).value_or(0), target, pen, y);
    }
  }
}

// Lines in every language of the game, to see the wider sheets' letters among the ASCII ones.
constexpr const char* kSampleLines[] = {
    "English: We Won! Sweep - \u201cprime\u201d\u2026",
    "Fran\u00e7ais : \u00ab Nous avons gagn\u00e9 ! \u00bb \u0152uvre, c\u0153ur",
    "Deutsch: Gro\u00dfe H\u00e4nde, \u201eK\u00f6nig\u201c \u00dcber",
    "Espa\u00f1ol: \u00bfQui\u00e9n gan\u00f3? \u00a1Escoba! a\u00f1o",
    "Portugu\u00eas: Vit\u00f3ria, ma\u00e7\u00e3o, p\u00e3o, \u00ba \u00aa",
    "Italiano: Pi\u00f9 carte, citt\u00e0, \u00e8 perch\u00e9",
    "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac: \u039a\u03b5\u03c1\u03b4\u03af\u03c3\u03b1\u03bc\u03b5! \u03ac\u03ad\u03ae\u03af\u03cc\u03cd\u03ce \u03ca\u03cb\u0390\u03b0 \u03c2",
    "\u0386\u0388\u0389\u038a\u038c\u038e\u038f \u03aa\u03ab \u0391\u0392\u0393\u0394\u03a3\u03a9 \u2013\u2014 \u00b7\u00b0 \u2039\u203a \u20ac",
};

// Finds a face by its file name; a name that is not in the deck gives the deck's first face.
const Picture& Face(const DeckArt& deck, const std::string& name) {
  for (const auto& [file, picture] : deck.faces) {
    if (file == name) return picture;
  }
  return deck.faces.front().second;
}

// Captions use cairo's own text in a fixed light grey, not the pack's bitmap fonts.
void Label(Canvas& c, double x, double y, const std::string& text, double size = 15) {
  cairo_t* cr = c.cr();
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size);
  cairo_move_to(cr, x, y);
  SetColour(cr, Hex(0xe8e8e0));
  cairo_show_text(cr, text.c_str());
}

// The table as the game draws it mid-hand: stock, three hidden hands, the user's hand, table cards
// (one selected, two overlapping), clock, credit line and pointer.
void MockTable(const PackArt& art, const DeckArt& deck, Canvas& c, int ox, int oy, double zoom = 1.0) {
  // The table is composed on its own 800 by 600 canvas at the pack's scale and then painted onto
  // the sheet, so `zoom` scales the finished table as a whole.
  Canvas table(800, 600, art.scale);
  BlitOpaque(art.felt, table, 0, 0);
  const DeckStyle& s = *deck.style;
  const bool grafop = s.folder == "Grafop";
  // The stock is seven backs one pixel apart, drawn from x 7 to x 13, so each later back lies over
  // the one before.
  for (int k = 6; k >= 0; --k) BlitKeyed(deck.back, table, 13 - k, 5);
  // Three hidden hands of three backs each, six pixels apart, at (610, 5), (140, 5) and (610,
  // 420).
  for (int n = 0; n < 3; ++n) {
    BlitKeyed(deck.back, table, 610 + 6 * n, 5);
    BlitKeyed(deck.back, table, 140 + 6 * n, 5);
    BlitKeyed(deck.back, table, 610 + 6 * n, 420);
  }
  const char* table_cards[] = {"5H.BMP", "QD.BMP", "AS.BMP", "3C.BMP", "7D.BMP", "KH.BMP"};
  const int slots[][2] = {{195 + 4, 203 + 3}, {336 + 9, 39 + 1},  {477 + 2, 203 + 6},
                          {336 + 5, 359 + 2}, {336 + 1, 203 + 5}, {375 + 7, 164 + 4}};
  // Slots are fixed table positions plus a few pixels of jitter. The fourth card (3C) gets the
  // selection frame, which is drawn after its face so that it lies on top.
  for (int i = 0; i < 6; ++i) {
    BlitKeyed(Face(deck, table_cards[i]), table, slots[i][0], slots[i][1]);
    if (i == 3) BlitKeyed(deck.frame, table, slots[i][0], slots[i][1]);
  }
  const char* hand[] = {"7C.BMP", "JS.BMP", "2D.BMP"};
  // Cards in the user's hand are 64 pixels apart for the Grafop deck and 58 for the others.
  for (int n = 0; n < 3; ++n) BlitKeyed(Face(deck, hand[n]), table, 5 + (grafop ? 64 : 58) * n, 420);
  BitmapText(art.digit_font, table, 700, 572, "09:41 PM");
  BitmapText(art.deluxe_font, table, 5, 572, "Quindora 2.0 - good luck!");
  BlitKeyed(art.pointer, table, 262 - 16, 470 - 16);
  // The save and restore keep the offset and the zoom from reaching later drawing on the sheet.
  cairo_save(c.cr());
  cairo_translate(c.cr(), ox, oy);
  cairo_scale(c.cr(), zoom, zoom);
  cairo_set_source_surface(c.cr(), table.surface(), 0, 0);
  cairo_paint(c.cr());
  cairo_restore(c.cr());
}

// The score page at the end of a match, texts at the game's positions.
void MockScorePage(const PackArt& art, Canvas& c, int ox, int oy) {
  // As with the mock table, the page is composed at the pack's scale on its own canvas; here it is
  // painted at full size, with no zoom.
  Canvas page(800, 600, art.scale);
  BlitOpaque(art.felt, page, 0, 0);
  BlitKeyed(art.score_sheet, page, kScoreSheetX, kScoreSheetY);
  for (int y : kHorzLineYs) BlitKeyed(art.horz_rule, page, kHorzLineX, y);
  BlitKeyed(art.vert_rule, page, kVertLineX, kVertLineY);
  const int x0 = kScoreTextX;
  const char* lines[] = {"  We  )    They  ", "Cards:21   19", "Coins: 6    4",
                         "7coin: 1    0",     "Prime: 1    0", "Velmo: 2    1"};
  for (int k = 0; k < 6; ++k)
    BitmapText(art.hand_font, page, x0, kScoreTextY + kScoreLineHeight * k, lines[k]);
  const char* history[] = {"     11    1", "      4    7", "      6    5"};
  // The three history rows follow the six count lines and are indented a further 20 pixels.
  for (int k = 0; k < 3; ++k) {
    BitmapText(art.hand_font, page, x0 + 20, kScoreTextY + kScoreLineHeight * (6 + k), history[k]);
  }
  BitmapText(art.hand_font, page, x0 + 20, kScoreTotalY, "     21   13");
  BitmapText(art.hand_font, page, x0, kScoreResultY, "We Won!");
  BitmapText(art.digit_font, page, 700, 572, "11:05 AM");
  BitmapText(art.deluxe_font, page, 5, 572, "Quindora 2.0 - good luck!");
  BlitKeyed(art.pointer, page, 520 - 16, 500 - 16);
  cairo_set_source_surface(c.cr(), page.surface(), ox, oy);
  cairo_paint(c.cr());
}

// The tile is sized in standard-pack units (the picture's pixels divided by the sheet's scale) and
// takes that scale, so the picture lands pixel for pixel. Painting `under` first shows keyed-out
// pixels as a known colour.
void Swatch(Canvas& c, const Picture& p, int x, int y, Rgb under) {
  Canvas tile(p.width / c.scale(), p.height / c.scale(), c.scale());
  cairo_set_source_rgb(tile.cr(), under.r / 255.0, under.g / 255.0, under.b / 255.0);
  cairo_paint(tile.cr());
  BlitKeyed(p, tile, 0, 0);
  cairo_set_source_surface(c.cr(), tile.surface(), x, y);
  cairo_paint(c.cr());
}

void Zoomed(Canvas& c, const Picture& p, int x, int y, int zoom, Rgb under) {
  Canvas tile(p.width / c.scale(), p.height / c.scale(), c.scale());
  cairo_set_source_rgb(tile.cr(), under.r / 255.0, under.g / 255.0, under.b / 255.0);
  cairo_paint(tile.cr());
  BlitKeyed(p, tile, 0, 0);
  cairo_save(c.cr());
  cairo_translate(c.cr(), x, y);
  cairo_scale(c.cr(), zoom, zoom);
  cairo_set_source_surface(c.cr(), tile.surface(), 0, 0);
  // Nearest-neighbour filtering keeps each pixel a sharp square at the integer zoom. It is set
  // after the surface becomes the source, because it applies to that source pattern.
  cairo_pattern_set_filter(cairo_get_source(c.cr()), CAIRO_FILTER_NEAREST);
  cairo_paint(c.cr());
  cairo_restore(c.cr());
}

}  // namespace

std::optional<Bytes> ContactSheetPng(const PackArt& art, std::string& error) {
  constexpr int kW = 1640;
  // Each deck's block is a 40-pixel caption band plus four rows of 165 pixels. At 14 pictures per
  // row, the 44 pictures fill rows 0 to 3; the last, i = 43, lands in row 3, column 1.
  constexpr int kDeckBlockH = 4 * 165 + 40;
  constexpr int kMocksH = 620 + 310;
  // The wider block is a 40-pixel caption, the wide sheets' 280, two sets of eight 28-pixel sample
  // lines (448) and 20 spare: 788 in all.
  constexpr int kWideBlockH = 40 + 280 + 2 * 8 * 28 + 20;
  // Worked: 40 + 930 + 3 × 700 + 788 = 3858, laid out in standard units like every position below.
  const int height = 40 + kMocksH + 3 * kDeckBlockH + kWideBlockH;
  const int s = art.scale;
  Canvas c(kW, height, s);
  cairo_set_source_rgb(c.cr(), 0.16, 0.17, 0.16);
  cairo_paint(c.cr());
  Label(c, 14, 28,
        std::string("Quindora resource pack") + (s == 1 ? "" : " at " + std::to_string(s) + "x") +
            " - mock tables (as drawn by the game, through RGB565)");
  MockTable(art, art.decks[0], c, 10, 40);
  MockScorePage(art, c, 830, 40);
  // The other two decks on the table, at half size, then the fonts and the pointer.
  MockTable(art, art.decks[1], c, 10, 650, 0.5);
  MockTable(art, art.decks[2], c, 420, 650, 0.5);
  const Rgb paper = ScoreSheetPaper(art.score_sheet, s);
  // The felt colour is sampled near (5, 572), where the credit line is drawn. The coordinates are
  // multiplied by s because the felt picture is at the pack's scale.
  const Rgb felt = AverageColour(art.felt, 5 * s, 572 * s, 400 * s, 27 * s);
  // Each font is shown over the colour it is drawn on in the mocks: the hand font on the score
  // sheet's paper, the others on the felt.
  Swatch(c, art.hand_font, 840, 652, paper);
  Swatch(c, art.digit_font, 1240, 652, felt);
  Swatch(c, art.deluxe_font, 840, 800, felt);
  // The pointer is shown at four times its size and at actual size, each on felt and on paper.
  Zoomed(c, art.pointer, 1240, 800, 4, felt);
  Zoomed(c, art.pointer, 1380, 800, 4, paper);
  Swatch(c, art.pointer, 1520, 800, felt);
  Swatch(c, art.pointer, 1560, 800, paper);
  Zoomed(c, art.hint_mark, 1520, 850, 2, felt);
  Zoomed(c, art.turn_mark, 1580, 850, 2, felt);
  int y = 40 + kMocksH;
  const Rgb under{58, 63, 58};
  // Pictures go 14 to a row, 115 pixels apart across and 165 down, in the order faces, back,
  // selection frame, focus ring, played outline. `i` restarts at 0 for each deck.
  for (const DeckArt& deck : art.decks) {
    Label(c, 14, y + 20,
          deck.style->folder + "  (" + std::to_string(deck.style->width * s) + " x " +
              std::to_string(deck.style->height * s) +
              "): 40 faces, back, selection frame, focus ring, played outline");
    int i = 0;
    auto place = [&](const Picture& p) {
      Swatch(c, p, 14 + (i % 14) * 115, y + 32 + (i / 14) * 165, under);
      ++i;
    };
    for (const auto& face : deck.faces) place(face.second);
    place(deck.back);
    place(deck.frame);
    place(deck.focus_frame);
    place(deck.played_outline);
    y += kDeckBlockH;
  }
  // The wider font sheets, then lines in every language in the two faces that write words.
  Label(c, 14, y + 20, "Wider font sheets (cell 0: the placeholder), and every language in both faces");
  Swatch(c, art.hand_font_wide, 14, y + 32, paper);
  Swatch(c, art.digit_font_wide, 414, y + 32, felt);
  Swatch(c, art.deluxe_font_wide, 814, y + 32, felt);
  // Moves past the wide sheets' caption offset and their 280-pixel band.
  y += 32 + 280;
  // The top eight 28-pixel rows are paper for the hand font and the bottom eight are felt for the
  // deluxe font; sample line k goes in row k and in row 8 + k.
  Canvas lines(800, 2 * 8 * 28, s);
  cairo_set_source_rgb(lines.cr(), paper.r / 255.0, paper.g / 255.0, paper.b / 255.0);
  cairo_rectangle(lines.cr(), 0, 0, 800, 8 * 28);
  cairo_fill(lines.cr());
  cairo_set_source_rgb(lines.cr(), felt.r / 255.0, felt.g / 255.0, felt.b / 255.0);
  cairo_rectangle(lines.cr(), 0, 8 * 28, 800, 8 * 28);
  cairo_fill(lines.cr());
  for (int k = 0; k < 8; ++k) {
    BitmapText(art.hand_font, lines, 4, k * 28, kSampleLines[k], &art.hand_font_wide);
    BitmapText(art.deluxe_font, lines, 4, (8 + k) * 28, kSampleLines[k], &art.deluxe_font_wide);
  }
  cairo_set_source_surface(c.cr(), lines.surface(), 14, y);
  cairo_paint(c.cr());
  // Flushes pending drawing to the surface before its pixels are encoded.
  cairo_surface_flush(c.surface());
  Bytes png;
  // Cairo needs a plain C function pointer, so the lambda captures nothing and reaches the output
  // buffer through the closure pointer.
  const cairo_status_t status = cairo_surface_write_to_png_stream(
      c.surface(),
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<Bytes*>(closure)->insert(static_cast<Bytes*>(closure)->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  // A failed encoding returns no bytes and sets `error` with cairo's description of the status.
  if (status != CAIRO_STATUS_SUCCESS) {
    error = std::string("cannot encode the contact sheet: ") + cairo_status_to_string(status);
    return std::nullopt;
  }
  return png;
}

}  // namespace packbuilder
