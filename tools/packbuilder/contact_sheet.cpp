// A review picture of the whole pack: mock tables composed as the game draws them, then every picture.
// A pack drawn at a larger scale gets a sheet of the same layout at that scale, its pictures pixel for
// pixel.
#include "contact_sheet.h"

#include <algorithm>
#include <cmath>

#include "font_sheets.h"
#include "table_art.h"

namespace packbuilder {

namespace {

// Writes text with a font sheet the way the game does: one cell per character, 17 pixels apart (at the
// standard size; the target's scale multiplies both).
void BitmapText(const Picture& font, Canvas& target, int x, int y, const std::string& text) {
  const int cell_w = kFontCellW * target.scale(), cell_h = kFontCellH * target.scale();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int n = static_cast<unsigned char>(text[i]) - kFontFirstCode;
    if (n < 0 || n > kFontLastCode - kFontFirstCode) continue;
    Picture cell{cell_w, cell_h, {}};
    cell.pixels.reserve(static_cast<std::size_t>(cell_w) * cell_h);
    const int sx = (n % kFontColumns) * cell_w, sy = (n / kFontColumns) * cell_h;
    for (int py = 0; py < cell_h; ++py) {
      for (int px = 0; px < cell_w; ++px) cell.pixels.push_back(font.at(sx + px, sy + py));
    }
    BlitKeyed(cell, target, x + static_cast<int>(i) * kFontAdvance, y);
  }
}

const Picture& Face(const DeckArt& deck, const std::string& name) {
  for (const auto& [file, picture] : deck.faces) {
    if (file == name) return picture;
  }
  return deck.faces.front().second;
}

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
  Canvas table(800, 600, art.scale);
  BlitOpaque(art.felt, table, 0, 0);
  const DeckStyle& s = *deck.style;
  const bool grafop = s.folder == "Grafop";
  for (int k = 6; k >= 0; --k) BlitKeyed(deck.back, table, 13 - k, 5);
  for (int n = 0; n < 3; ++n) {
    BlitKeyed(deck.back, table, 610 + 6 * n, 5);
    BlitKeyed(deck.back, table, 140 + 6 * n, 5);
    BlitKeyed(deck.back, table, 610 + 6 * n, 420);
  }
  const char* table_cards[] = {"5H.BMP", "QD.BMP", "AS.BMP", "3C.BMP", "7D.BMP", "KH.BMP"};
  const int slots[][2] = {{195 + 4, 203 + 3}, {336 + 9, 39 + 1},  {477 + 2, 203 + 6},
                          {336 + 5, 359 + 2}, {336 + 1, 203 + 5}, {375 + 7, 164 + 4}};
  for (int i = 0; i < 6; ++i) {
    BlitKeyed(Face(deck, table_cards[i]), table, slots[i][0], slots[i][1]);
    if (i == 3) BlitKeyed(deck.frame, table, slots[i][0], slots[i][1]);
  }
  const char* hand[] = {"7C.BMP", "JS.BMP", "2D.BMP"};
  for (int n = 0; n < 3; ++n) BlitKeyed(Face(deck, hand[n]), table, 5 + (grafop ? 64 : 58) * n, 420);
  BitmapText(art.digit_font, table, 700, 572, "09:41 PM");
  BitmapText(art.deluxe_font, table, 5, 572, "Quindora 2.0 - good luck!");
  BlitKeyed(art.pointer, table, 262 - 16, 470 - 16);
  cairo_save(c.cr());
  cairo_translate(c.cr(), ox, oy);
  cairo_scale(c.cr(), zoom, zoom);
  cairo_set_source_surface(c.cr(), table.surface(), 0, 0);
  cairo_paint(c.cr());
  cairo_restore(c.cr());
}

// The score page at the end of a match, texts at the game's positions.
void MockScorePage(const PackArt& art, Canvas& c, int ox, int oy) {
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
  cairo_pattern_set_filter(cairo_get_source(c.cr()), CAIRO_FILTER_NEAREST);
  cairo_paint(c.cr());
  cairo_restore(c.cr());
}

}  // namespace

std::optional<Bytes> ContactSheetPng(const PackArt& art, std::string& error) {
  constexpr int kW = 1640;
  constexpr int kDeckBlockH = 4 * 165 + 40;
  constexpr int kMocksH = 620 + 310;
  const int height = 40 + kMocksH + 3 * kDeckBlockH;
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
  const Rgb felt = AverageColour(art.felt, 5 * s, 572 * s, 400 * s, 27 * s);
  Swatch(c, art.hand_font, 840, 652, paper);
  Swatch(c, art.digit_font, 1240, 652, felt);
  Swatch(c, art.deluxe_font, 840, 800, felt);
  Zoomed(c, art.pointer, 1240, 800, 4, felt);
  Zoomed(c, art.pointer, 1380, 800, 4, paper);
  Swatch(c, art.pointer, 1520, 800, felt);
  Swatch(c, art.pointer, 1560, 800, paper);
  Zoomed(c, art.hint_mark, 1520, 850, 2, felt);
  Zoomed(c, art.turn_mark, 1580, 850, 2, felt);
  int y = 40 + kMocksH;
  const Rgb under{58, 63, 58};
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
  cairo_surface_flush(c.surface());
  Bytes png;
  const cairo_status_t status = cairo_surface_write_to_png_stream(
      c.surface(),
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<Bytes*>(closure)->insert(static_cast<Bytes*>(closure)->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = std::string("cannot encode the contact sheet: ") + cairo_status_to_string(status);
    return std::nullopt;
  }
  return png;
}

}  // namespace packbuilder
