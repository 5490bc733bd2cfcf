// The three card decks of the pack: their sizes and palettes, and the drawing of faces, backs and frames.
#include "decks.h"

#include <algorithm>
#include <vector>

namespace packbuilder {

namespace {

// One shared ink set for every deck's pips and symbols; each deck starts from a copy and then
// overrides only the inks it wants, as Camoin does with blue and red and Grafop with green and
// red.
SuitInks ClassicInks() {
  SuitInks k;
  k.outline = Hex(0x2a1c12);
  k.gold = Hex(0xe9b630);
  k.gold_light = Hex(0xffe07a);
  k.gold_dark = Hex(0xb07a12);
  k.steel = Hex(0x9fb7d3);
  k.steel_light = Hex(0xeef4fb);
  k.steel_dark = Hex(0x4f6f96);
  k.wood = Hex(0xb06f32);
  k.wood_light = Hex(0xe2ab70);
  k.wood_dark = Hex(0x6a3912);
  k.red = Hex(0xc22a2a);
  k.blue = Hex(0x2a56b0);
  k.green = Hex(0x3f9a3a);
  k.green_dark = Hex(0x1f5a1f);
  return k;
}

// Sizes are in card units (Napoli is 91 by 151) and every layout below is measured from them.
// `index_ink` and `suit_accent` hold one colour per suit and are read by the suit's enum value, so
// their order must follow the Suit enum.
DeckStyle Napoli() {
  DeckStyle d;
  d.folder = "Napoli";
  d.width = 91;
  d.height = 151;
  d.corner_radius = 6;
  d.paper = Hex(0xfaf1d9);
  d.paper_edge = Hex(0xeedfb8);
  d.outline = Hex(0x5a4630);
  d.frame = FrameKind::kRedAndGold;
  d.frame_main = Hex(0xb3202a);
  d.frame_accent = Hex(0xd4a23a);
  d.back = BackPattern::kLattice;
  d.back_field = Hex(0xa11d27);
  d.back_line = Hex(0xe2b24a);
  d.back_accent = Hex(0x6e0f16);
  d.inks = ClassicInks();
  d.index_ink = {Hex(0x1f6a24), Hex(0x9a5a00), Hex(0xb3141f), Hex(0x1c3c8c)};
  d.court.primary = Hex(0xb3262d);
  d.court.secondary = Hex(0x2b4a96);
  d.court.suit_accent = {Hex(0x3f8a3a), Hex(0xdca326), Hex(0xc0302e), Hex(0x3259b0)};
  d.court.trim = Hex(0xe8b834);
  d.court.skin = Hex(0xf3d1ac);
  d.court.hair_young = Hex(0x6b3c1c);
  d.court.hair_fair = Hex(0xd8a13c);
  d.court.hair_old = Hex(0xb7b0a6);
  d.court.panel_top = Hex(0xf8ecc9);
  d.court.panel_bottom = Hex(0xeed7a0);
  d.court.floor = Hex(0xc9a46a);
  return d;
}

// Camoin is the widest card: its pip field is 99 - 40 = 59 units across, so narrow pips get the
// classic seven.
DeckStyle Camoin() {
  DeckStyle d;
  d.folder = "Camoin";
  d.width = 99;
  d.height = 153;
  d.corner_radius = 5;
  d.paper = Hex(0xfdfdfb);
  d.paper_edge = Hex(0xe9ecf2);
  d.outline = Hex(0x4a5060);
  d.frame = FrameKind::kBlueDouble;
  d.frame_main = Hex(0x1f4e9c);
  d.frame_accent = Hex(0x6f95d6);
  d.back = BackPattern::kTartan;
  d.back_field = Hex(0x1c4a98);
  d.back_line = Hex(0xf4f6ff);
  d.back_accent = Hex(0xe2b23a);
  d.inks = ClassicInks();
  d.inks.blue = Hex(0x1f4e9c);
  d.inks.red = Hex(0xd0342b);
  d.index_ink = {Hex(0x177a3c), Hex(0xa86400), Hex(0xc8141e), Hex(0x16409c)};
  d.court.primary = Hex(0x2257b5);
  d.court.secondary = Hex(0xf0c21e);
  d.court.suit_accent = {Hex(0x2f8f4c), Hex(0xf2c629), Hex(0xd23a2c), Hex(0x2a5ab8)};
  d.court.trim = Hex(0xf4cf3a);
  d.court.skin = Hex(0xf7d9bb);
  d.court.hair_young = Hex(0x4a2c16);
  d.court.hair_fair = Hex(0xe3b046);
  d.court.hair_old = Hex(0xd8d4cc);
  d.court.panel_top = Hex(0xeaf1fc);
  d.court.panel_bottom = Hex(0xcfdcf3);
  d.court.floor = Hex(0x8fa8cf);
  return d;
}

// Grafop is the narrowest card: its pip field is 84 - 40 = 44 units, under the 50 that
// FourRowSeven tests, so every suit's seven uses four rows here.
DeckStyle Grafop() {
  DeckStyle d;
  d.folder = "Grafop";
  d.width = 84;
  d.height = 153;
  d.corner_radius = 5;
  d.paper = Hex(0xf7f1de);
  d.paper_edge = Hex(0xe6dcbd);
  d.outline = Hex(0x3d4a36);
  d.frame = FrameKind::kGreenOrnament;
  d.frame_main = Hex(0x2e7549);
  d.frame_accent = Hex(0xc99a35);
  d.back = BackPattern::kQuatrefoil;
  d.back_field = Hex(0x245f3d);
  d.back_line = Hex(0xd7b860);
  d.back_accent = Hex(0x8fc79a);
  d.inks = ClassicInks();
  d.inks.green = Hex(0x2f8a4a);
  d.inks.red = Hex(0xa82a3c);
  d.index_ink = {Hex(0x1d6a3a), Hex(0x8f5a08), Hex(0x9e1a30), Hex(0x274e7e)};
  d.court.primary = Hex(0x2e7549);
  d.court.secondary = Hex(0x7d2940);
  d.court.suit_accent = {Hex(0x3d8f52), Hex(0xcf9a2c), Hex(0xa3283d), Hex(0x3a6a98)};
  d.court.trim = Hex(0xd9ab3c);
  d.court.skin = Hex(0xf0cda6);
  d.court.hair_young = Hex(0x5a3418);
  d.court.hair_fair = Hex(0xc9923a);
  d.court.hair_old = Hex(0xa9a298);
  d.court.panel_top = Hex(0xf3ecd2);
  d.court.panel_bottom = Hex(0xe1d5a8);
  d.court.floor = Hex(0x9aa56a);
  return d;
}

// The suit's enum value, used as an index into per-suit tables such as `index_ink`, `suit_accent`
// and the file letters.
int SuitIndex(Suit s) { return static_cast<int>(s); }

// Where the index column and the pip field lie on a card of this deck.
struct FaceLayout {
  // The frame is drawn with insets up to 5, so 5 marks where the printed border ends.
  double inset;     // inside edge of the printed frame
  double index_cx;  // centre of the index column
  // The rectangle for pips and court panels: 20 units in from each side, to clear the index
  // column, and 8 from the top and bottom.
  double field_x0, field_x1, field_y0, field_y1;
};

FaceLayout LayoutOf(const DeckStyle& d) {
  FaceLayout f;
  f.inset = 5;
  f.index_cx = 11.5;
  f.field_x0 = 20;
  f.field_x1 = d.width - 20;
  f.field_y0 = 8;
  f.field_y1 = d.height - 8;
  return f;
}

void CardOutlinePath(cairo_t* cr, const DeckStyle& d, double inset) {
  // The corner radius shrinks by the inset so inner rings follow the outer curve. It never drops
  // below 1: Grafop's radius 5 at inset 5 would give 0 and is held at 1.
  RoundedRectPath(cr, inset, inset, d.width - 2 * inset, d.height - 2 * inset,
                  std::max(1.0, d.corner_radius - inset));
}

void PaintPaper(cairo_t* cr, const DeckStyle& d) {
  // Card stock, lit from the top left: a gentle diagonal fall-off, no hot spot.
  CardOutlinePath(cr, d, 0);
  // The gradient runs from the top-left corner to a point 0.6 of the way across the bottom edge,
  // so the fall-off is diagonal rather than straight down.
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, d.width * 0.6, d.height);
  AddStop(p, 0, Lighter(d.paper, 0.35));
  AddStop(p, 0.55, d.paper);
  AddStop(p, 1, Mix(d.paper, d.paper_edge, 0.7));
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void StrokeOutline(cairo_t* cr, const DeckStyle& d) {
  // A 1-unit line centred half a unit in lies wholly inside the card's edge.
  CardOutlinePath(cr, d, 0.5);
  SetColour(cr, d.outline);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
}

// A small four-leaf ornament for the free corners of the green deck.
void CornerFleuron(cairo_t* cr, double x, double y, double s, Colour leaf, Colour heart) {
  // Four ellipses are turned 45° and then 90° apart, giving an X of leaves. The save and restore
  // undo the rotation before filling, so each leaf's path stays where it was built.
  for (int i = 0; i < 4; ++i) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, kPi / 4 + i * kPi / 2);
    EllipsePath(cr, s * 0.55, 0, s * 0.55, s * 0.26);
    cairo_restore(cr);
    SetColour(cr, leaf);
    cairo_fill(cr);
  }
  cairo_arc(cr, x, y, s * 0.22, 0, 2 * kPi);
  SetColour(cr, heart);
  cairo_fill(cr);
}

// Every style draws a heavier outer ring and a lighter inner one inside the 5-unit inset. The
// green style also puts fleurons in the top-right and bottom-left corners, which the two indices
// leave free.
void PaintFrame(cairo_t* cr, const DeckStyle& d) {
  switch (d.frame) {
    case FrameKind::kRedAndGold:
      CardOutlinePath(cr, d, 2.75);
      SetColour(cr, d.frame_main);
      cairo_set_line_width(cr, 2.5);
      cairo_stroke(cr);
      CardOutlinePath(cr, d, 4.5);
      SetColour(cr, d.frame_accent);
      cairo_set_line_width(cr, 1.0);
      cairo_stroke(cr);
      break;
    case FrameKind::kBlueDouble:
      CardOutlinePath(cr, d, 2.75);
      SetColour(cr, d.frame_main);
      cairo_set_line_width(cr, 1.5);
      cairo_stroke(cr);
      CardOutlinePath(cr, d, 5.0);
      SetColour(cr, d.frame_main);
      cairo_set_line_width(cr, 0.8);
      cairo_stroke(cr);
      break;
    case FrameKind::kGreenOrnament:
      CardOutlinePath(cr, d, 3.0);
      SetColour(cr, d.frame_main);
      cairo_set_line_width(cr, 1.6);
      cairo_stroke(cr);
      CardOutlinePath(cr, d, 4.8);
      SetColour(cr, d.frame_accent);
      cairo_set_line_width(cr, 0.6);
      cairo_stroke(cr);
      CornerFleuron(cr, d.width - 9.5, 9.5, 7, d.frame_main, d.frame_accent);
      CornerFleuron(cr, 9.5, d.height - 9.5, 7, d.frame_main, d.frame_accent);
      break;
  }
}

void SelectIndexFont(cairo_t* cr) {
  cairo_select_font_face(cr, "C059", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
}

// Rank 10 never reaches here, since faces only use ranks 1 to 7 and 11 to 13.
std::string RankText(int rank) {
  switch (rank) {
    case 1:
      return "A";
    case 11:
      return "J";
    case 12:
      return "Q";
    case 13:
      return "K";
    default:
      // For ranks 2 to 9 this yields the single digit character.
      return std::string(1, static_cast<char>('0' + rank));
  }
}

// Sizes of the small index pip below the rank letter. Swords and batons are thin, so they are
// drawn taller to look as heavy as coins and cups.
double IndexPipHeight(Suit s) {
  switch (s) {
    case Suit::kCoins:
      return 12;
    case Suit::kCups:
      return 14;
    case Suit::kSwords:
      return 17.5;
    case Suit::kBatons:
      return 17.5;
  }
  return 12;
}

// Rank and small suit symbol in the top-left corner; the caller rotates the canvas for the other corner.
void PaintIndex(cairo_t* cr, const DeckStyle& d, int rank, Suit suit) {
  // Draws with the canvas as the caller left it; DrawCardFace calls this a second time under a
  // 180° turn to place the bottom-right index.
  const FaceLayout f = LayoutOf(d);
  const std::string text = RankText(rank);
  SelectIndexFont(cr);
  cairo_set_font_size(cr, 19);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, text.c_str(), &ext);
  // Squeeze wide letters into the index column.
  const double max_w = 12.5;
  // Only the width is squeezed. A glyph 18 units wide gives sx = 12.5 / 18 ≈ 0.69, while its
  // height keeps full size.
  const double sx = ext.width > max_w ? max_w / ext.width : 1.0;
  cairo_save(cr);
  // The x term centres the glyph's ink, not its advance, on the column. y_bearing is negative for
  // ink above the baseline, so 7 - y_bearing puts the top of the ink at y = 7.
  cairo_translate(cr, f.index_cx - (ext.x_bearing + ext.width / 2) * sx, 7 - ext.y_bearing);
  cairo_scale(cr, sx, 1.0);
  cairo_move_to(cr, 0, 0);
  SetColour(cr, d.index_ink[SuitIndex(suit)]);
  cairo_show_text(cr, text.c_str());
  cairo_restore(cr);
  // The pip sits 3 units below the bottom of the letter's ink and is centred half its own height
  // further down.
  const double text_bottom = 7 + ext.height;
  const double ph = IndexPipHeight(suit);
  DrawPip(cr, suit, f.index_cx, text_bottom + 3 + ph / 2, ph, d.inks);
}

struct PipSpot {
  double u, v;
};

// Coins and cups are the wide pips; swords and batons are the narrow ones.
bool IsWidePip(Suit s) { return s == Suit::kCoins || s == Suit::kCups; }

// Narrow pips (swords, batons) on a wide enough card take the classic seven, its extra pip tucked
// between the upper rows; wide pips (coins, cups), and any pips on the narrow Grafop card, would
// collide that way and take four rows instead.
bool FourRowSeven(const FaceLayout& f, Suit s) { return IsWidePip(s) || f.field_x1 - f.field_x0 < 50; }

// Pip places in the field, (0, 0) top left to (1, 1) bottom right.
std::vector<PipSpot> PipSpots(int count, bool four_row_seven) {
  // (u, v) are fractions of the pip area that PaintPips computes. Any count outside 2 to 7 gets no
  // spots, because aces and courts are drawn elsewhere.
  switch (count) {
    case 2:
      return {{0.5, 0.0}, {0.5, 1.0}};
    case 3:
      return {{0.5, 0.0}, {0.5, 0.5}, {0.5, 1.0}};
    case 4:
      return {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    case 5:
      return {{0, 0}, {1, 0}, {0.5, 0.5}, {0, 1}, {1, 1}};
    case 6:
      return {{0, 0}, {1, 0}, {0, 0.5}, {1, 0.5}, {0, 1}, {1, 1}};
    case 7:
      if (four_row_seven) return {{0, 0}, {1, 0}, {0.5, 1.0 / 3}, {0, 2.0 / 3}, {1, 2.0 / 3}, {0, 1}, {1, 1}};
      return {{0, 0}, {1, 0}, {0.5, 0.25}, {0, 0.5}, {1, 0.5}, {0, 1}, {1, 1}};
    default:
      return {};
  }
}

// Pips as large as the field allows: wide pips two abreast, narrow ones three deep.
double PipHeight(const FaceLayout& f, Suit s, int count) {
  // For example, Napoli's field is 51 by 135 units.
  const double field_w = f.field_x1 - f.field_x0, field_h = f.field_y1 - f.field_y0;
  if (IsWidePip(s)) {
    // The height at which two wide pips fit side by side with a 3-unit gap: for Napoli, (51 - 3) /
    // 2 = 24 units of width each, divided by the pip's aspect.
    const double abreast = (field_w - 3) / 2 / PipAspect(s);
    double h = std::min(abreast, s == Suit::kCoins ? (count <= 3 ? 32.0 : 27.0) : (count <= 3 ? 38.0 : 34.0));
    // A wide-pip seven has four rows. On Napoli this caps the height at (135 - 10) / 4 = 31.25.
    if (count == 7) h = std::min(h, (field_h - 10) / 4);
    return h;
  }
  // A four-row narrow seven on Grafop gets (137 - 8) / 4 = 32.25.
  if (count == 7 && FourRowSeven(f, s)) return (field_h - 8) / 4;
  // Three narrow pips stacked with room to spare. On Napoli, (135 - 8) / 3 ≈ 42.3 beats the 43
  // cap, so it sets the height.
  return std::min(count <= 3 ? 47.0 : 43.0, (field_h - 8) / 3);
}

void PaintPips(cairo_t* cr, const DeckStyle& d, int count, Suit suit) {
  const FaceLayout f = LayoutOf(d);
  const double h = PipHeight(f, suit, count);
  const double w = h * PipAspect(suit);
  const double field_w = f.field_x1 - f.field_x0;
  // x0 and x1 are the centres of the outer pip columns. Clamping at half the field means a pip
  // wider than the field gets both columns on its centre line instead of having them swap sides.
  const double x0 = f.field_x0 + std::min(w / 2 + 0.5, field_w / 2);
  const double x1 = f.field_x1 - std::min(w / 2 + 0.5, field_w / 2);
  // y0 and y1 keep a 2-unit margin between the outer pips and the field's top and bottom.
  const double y0 = f.field_y0 + h / 2 + 2;
  const double y1 = f.field_y1 - h / 2 - 2;
  const bool four_rows = FourRowSeven(f, suit);
  for (const PipSpot& s : PipSpots(count, four_rows)) {
    // The classic seventh pip squeezes between two rows: a little smaller so its knots and guard clear
    // theirs.
    const bool squeezed = count == 7 && !four_rows && s.u == 0.5;
    // Spots map linearly: u = 0.5 lands midway between the two columns, v = 1 on the bottom row.
    DrawPip(cr, suit, x0 + (x1 - x0) * s.u, y0 + (y1 - y0) * s.v, squeezed ? h * 0.84 : h, d.inks);
  }
}

// The single symbol is centred on the card and sized per suit from the card's own size.
void PaintAce(cairo_t* cr, const DeckStyle& d, Suit suit) {
  const FaceLayout f = LayoutOf(d);
  const double cx = d.width / 2.0;
  const double cy = d.height / 2.0;
  (void)f;
  double h = 0;
  switch (suit) {
    case Suit::kCoins:
      // Coins fill the width less 16 units, but never more than 76: Napoli gets 75, Camoin 76,
      // Grafop 68.
      h = std::min(d.width - 16.0, 76.0);
      break;
    case Suit::kCups:
      // Cups are limited by height or by width. On Grafop, (84 - 22) / 0.62 = 100 beats 153 × 0.68
      // = 104.04.
      h = std::min(d.height * 0.68, (d.width - 22.0) / 0.62);
      break;
    case Suit::kSwords:
      h = d.height * 0.8;
      break;
    case Suit::kBatons:
      h = d.height * 0.8;
      break;
  }
  DrawAceSymbol(cr, suit, cx, cy, h, d.inks);
}

// The panel is the pip field grown by 1 unit on every side.
void PaintCourt(cairo_t* cr, const DeckStyle& d, int rank, Suit suit) {
  const FaceLayout f = LayoutOf(d);
  const double x = f.field_x0 - 1, y = f.field_y0 - 1;
  const double w = f.field_x1 - f.field_x0 + 2, h = f.field_y1 - f.field_y0 + 2;
  RoundedRectPath(cr, x, y, w, h, 3);
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, y, 0, y + h);
  AddStop(sky, 0, d.court.panel_top);
  AddStop(sky, 1, d.court.panel_bottom);
  cairo_set_source(cr, sky);
  cairo_fill(cr);
  cairo_pattern_destroy(sky);
  // The clip is saved and restored, so it trims only the floor, niche and figure; the later border
  // and the indices stay unclipped.
  cairo_save(cr);
  RoundedRectPath(cr, x, y, w, h, 3);
  cairo_clip(cr);
  // Tiled floor under the figure.
  const double floor_y = y + h - 11;
  cairo_rectangle(cr, x, floor_y, w, 11);
  SetColour(cr, d.court.floor);
  cairo_fill(cr);
  // The tile lines lean 4 units left and start 6 units before the panel, so no corner of the floor
  // is left without lines. They are stroked together with the mid-floor line below.
  for (double tx = x - 6; tx < x + w + 6; tx += 7) {
    cairo_move_to(cr, tx, floor_y);
    cairo_line_to(cr, tx - 4, y + h);
  }
  cairo_move_to(cr, x, floor_y + 5);
  cairo_line_to(cr, x + w, floor_y + 5);
  SetColour(cr, Darker(d.court.floor, 0.25));
  cairo_set_line_width(cr, 0.6);
  cairo_stroke(cr);
  // A shallow arched niche behind the figure gives the panel some depth.
  const double nx = x + 4, nw = w - 8, top = y + 6 + nw / 2;
  // The arch's radius is half the niche width, so the semicircle spans it exactly and its top sits
  // at y + 6.
  cairo_move_to(cr, nx, floor_y);
  cairo_line_to(cr, nx, top);
  cairo_arc(cr, nx + nw / 2, top, nw / 2, kPi, 2 * kPi);
  cairo_line_to(cr, nx + nw, floor_y);
  cairo_close_path(cr);
  cairo_pattern_t* niche = cairo_pattern_create_linear(0, y, 0, floor_y);
  AddStop(niche, 0, Darker(d.court.panel_top, 0.07));
  AddStop(niche, 1, Darker(d.court.panel_bottom, 0.05));
  cairo_set_source(cr, niche);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(niche);
  SetColour(cr, Darker(d.court.panel_bottom, 0.3), 0.5);
  cairo_set_line_width(cr, 0.7);
  cairo_stroke(cr);
  // The figure's box stops 3 units above the panel's bottom, so its feet stand on the floor band.
  DrawCourtFigure(cr, d, rank, suit, x + 1, y + 2, w - 2, h - 5);
  cairo_restore(cr);
  // Stroked after the clip is removed, so the whole line width shows at the panel edge.
  RoundedRectPath(cr, x, y, w, h, 3);
  SetColour(cr, d.frame_main);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
}

}  // namespace

// Built once on the first call and shared after that, in the order Napoli, Camoin, Grafop.
const std::array<DeckStyle, 3>& AllDecks() {
  static const std::array<DeckStyle, 3> decks = {Napoli(), Camoin(), Grafop()};
  return decks;
}

std::string CardFileName(int rank, Suit suit) {
  // Indexed by the suit's enum value. Rank 12 with suit value 2 gives "Q" + 'H' = "QH.BMP".
  static const char kLetters[] = {'C', 'D', 'H', 'S'};
  std::string name = RankText(rank);
  name += kLetters[SuitIndex(suit)];
  return name + ".BMP";
}

// Paint order matters: paper, then under a clip to the card shape the frame, body and both
// indices, then the outline, stroked last and unclipped so it lies over everything.
Picture DrawCardFace(const DeckStyle& d, int rank, Suit suit, int scale) {
  Canvas canvas(d.width, d.height, scale);
  cairo_t* cr = canvas.cr();
  PaintPaper(cr, d);
  cairo_save(cr);
  CardOutlinePath(cr, d, 0);
  cairo_clip(cr);
  PaintFrame(cr, d);
  if (rank == 1) {
    PaintAce(cr, d, suit);
  } else if (rank <= 7) {
    PaintPips(cr, d, rank, suit);
  } else {
    PaintCourt(cr, d, rank, suit);
  }
  PaintIndex(cr, d, rank, suit);
  // Turning 180° about the card's far corner maps (x, y) to (width - x, height - y), so the same
  // top-left index code draws the bottom-right one upside down.
  cairo_save(cr);
  cairo_translate(cr, d.width, d.height);
  cairo_rotate(cr, kPi);
  PaintIndex(cr, d, rank, suit);
  cairo_restore(cr);
  cairo_restore(cr);
  StrokeOutline(cr, d);
  return FlattenKeyed(canvas);
}

namespace {

// Callers clip to the field, so the over-long lines drawn here are trimmed there.
void PaintLattice(cairo_t* cr, const DeckStyle& d, double x, double y, double w, double h) {
  // A square grid turned by 45 degrees: gold lines, with a dark jewel in every diamond.
  const double step = 8.5;
  // w + h is more than half the field's diagonal, so the turned grid still covers every corner.
  // For Napoli (82 by 142) that gives 224, and n = 27 lines on each side of the centre.
  const double reach = w + h;
  cairo_save(cr);
  cairo_translate(cr, x + w / 2, y + h / 2);
  cairo_rotate(cr, kPi / 4);
  const int n = static_cast<int>(reach / step) + 1;
  for (int i = -n; i <= n; ++i) {
    cairo_move_to(cr, i * step, -reach);
    cairo_line_to(cr, i * step, reach);
    cairo_move_to(cr, -reach, i * step);
    cairo_line_to(cr, reach, i * step);
  }
  SetColour(cr, d.back_line, 0.85);
  cairo_set_line_width(cr, 0.9);
  cairo_stroke(cr);
  for (int i = -n; i <= n; ++i) {
    for (int j = -n; j <= n; ++j) {
      // A new sub-path for each dot keeps cairo from joining it to the previous arc with a
      // straight line.
      cairo_new_sub_path(cr);
      cairo_arc(cr, (i + 0.5) * step, (j + 0.5) * step, 1.3, 0, 2 * kPi);
    }
  }
  SetColour(cr, d.back_accent);
  cairo_fill(cr);
  for (int i = -n; i <= n; ++i) {
    for (int j = -n; j <= n; ++j) {
      cairo_new_sub_path(cr);
      cairo_arc(cr, i * step, j * step, 0.8, 0, 2 * kPi);
    }
  }
  SetColour(cr, Lighter(d.back_line, 0.4));
  cairo_fill(cr);
  cairo_restore(cr);
}

void PaintTartan(cairo_t* cr, const DeckStyle& d, double x, double y, double w, double h) {
  for (double t = 0; t < std::max(w, h) + 12; t += 12) {
    for (int pass = 0; pass < 2; ++pass) {
      const double width = pass == 0 ? 4 : 1;
      const double alpha = pass == 0 ? 0.22 : 0.55;
      const double off = pass == 0 ? 0 : 8;
      cairo_rectangle(cr, x + t + off, y, width, h);
      cairo_rectangle(cr, x, y + t + off, w, width);
      SetColour(cr, d.back_line, alpha);
      cairo_fill(cr);
    }
  }
  // Accent threads are every 24 units, offset by 6 so they fall between the bands. They are
  // collected and filled once.
  for (double t = 6; t < std::max(w, h) + 12; t += 24) {
    cairo_rectangle(cr, x + t, y, 0.8, h);
    cairo_rectangle(cr, x, y + t, w, 0.8);
  }
  SetColour(cr, d.back_accent, 0.8);
  cairo_fill(cr);
}

void PaintQuatrefoils(cairo_t* cr, const DeckStyle& d, double x, double y, double w, double h) {
  const double step = 11;
  int row = 0;
  // Rows are half a step apart and every other row is moved half a step across, making a staggered
  // grid. Both loops run one step past the edge so partly visible fleurons still appear.
  for (double cy = y + 3; cy < y + h + step; cy += step * 0.5, ++row) {
    for (double cx = x + ((row % 2) ? step / 2 : 0) + 1; cx < x + w + step; cx += step) {
      CornerFleuron(cr, cx, cy, 4.2, d.back_accent, d.back_line);
    }
  }
}

// The emblem in the middle of the back: a coin for Napoli, a compass star for Camoin, a leafy rosette
// for Grafop.
void PaintBackEmblem(cairo_t* cr, const DeckStyle& d, double cx, double cy, double size) {
  // r sets the star and rosette radii; the coin emblem uses `size` directly as its height.
  const double r = size * 0.68;
  switch (d.back) {
    case BackPattern::kLattice:
      DrawPip(cr, Suit::kCoins, cx, cy, size, d.inks);
      break;
    case BackPattern::kTartan:
      for (int pass = 0; pass < 2; ++pass) {
        const int points = 8;
        // The second, smaller star is turned by half a point (π/8), so its tips fall between the
        // first star's tips.
        const double outer = pass == 0 ? r * 1.05 : r * 0.7, inner = outer * 0.38;
        const double turn = pass == 0 ? 0 : kPi / points;
        // Angles are measured from straight up, clockwise, so with turn = 0 the first tip points
        // to the top. Sixteen vertices follow, alternating between inner and outer radius.
        cairo_move_to(cr, cx + outer * std::sin(turn), cy - outer * std::cos(turn));
        for (int i = 1; i <= 2 * points; ++i) {
          const double a = turn + kPi * i / points;
          const double rr = (i % 2 == 0) ? outer : inner;
          cairo_line_to(cr, cx + rr * std::sin(a), cy - rr * std::cos(a));
        }
        cairo_close_path(cr);
        FillAndStroke(cr, pass == 0 ? d.back_line : d.back_accent, Darker(d.back_field, 0.3), 0.7);
      }
      // A small disc in the field colour covers the centre where the star points meet.
      cairo_arc(cr, cx, cy, r * 0.16, 0, 2 * kPi);
      FillAndStroke(cr, d.back_field, Darker(d.back_field, 0.3), 0.6);
      break;
    case BackPattern::kQuatrefoil:
      // Eight petals 45° apart, alternating between two colours.
      for (int i = 0; i < 8; ++i) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_rotate(cr, i * kPi / 4);
        EllipsePath(cr, 0, -r * 0.55, r * 0.2, r * 0.48);
        cairo_restore(cr);
        FillAndStroke(cr, (i % 2 == 0) ? d.back_accent : d.back_line, Darker(d.back_field, 0.35), 0.6);
      }
      cairo_arc(cr, cx, cy, r * 0.22, 0, 2 * kPi);
      FillAndStroke(cr, d.back_line, Darker(d.back_field, 0.35), 0.6);
      break;
  }
}

}  // namespace

Picture DrawCardBack(const DeckStyle& d, int scale) {
  Canvas canvas(d.width, d.height, scale);
  cairo_t* cr = canvas.cr();
  PaintPaper(cr, d);
  // A 4.5-unit paper border is left around the patterned field.
  const double m = 4.5;
  const double x = m, y = m, w = d.width - 2 * m, h = d.height - 2 * m;
  RoundedRectPath(cr, x, y, w, h, 3);
  // The field's gradient lightens at the centre and darkens toward a radius of 0.6 × height, which
  // reaches past the field's corners.
  cairo_pattern_t* field = cairo_pattern_create_radial(d.width / 2.0, d.height / 2.0, 4, d.width / 2.0,
                                                       d.height / 2.0, d.height * 0.6);
  AddStop(field, 0, Lighter(d.back_field, 0.12));
  AddStop(field, 1, Darker(d.back_field, 0.18));
  cairo_set_source(cr, field);
  cairo_fill(cr);
  cairo_pattern_destroy(field);
  // The clip is saved and restored so the medallion and borders drawn after the pattern are not
  // trimmed.
  cairo_save(cr);
  RoundedRectPath(cr, x, y, w, h, 3);
  cairo_clip(cr);
  switch (d.back) {
    case BackPattern::kLattice:
      PaintLattice(cr, d, x, y, w, h);
      break;
    case BackPattern::kTartan:
      PaintTartan(cr, d, x, y, w, h);
      break;
    case BackPattern::kQuatrefoil:
      PaintQuatrefoils(cr, d, x, y, w, h);
      break;
  }
  cairo_restore(cr);
  // Central medallion.
  const double cx = d.width / 2.0, cy = d.height / 2.0;
  // For Napoli the medallion radii are 24.6 and 24.14, which is nearly a circle.
  EllipsePath(cr, cx, cy, w * 0.3, h * 0.17);
  SetColour(cr, Darker(d.back_field, 0.1));
  cairo_fill_preserve(cr);
  SetColour(cr, d.back_line);
  cairo_set_line_width(cr, 1.6);
  cairo_stroke(cr);
  EllipsePath(cr, cx, cy, w * 0.3 - 3, h * 0.17 - 3);
  SetColour(cr, d.back_line, 0.7);
  cairo_set_line_width(cr, 0.7);
  cairo_stroke(cr);
  // The emblem's size is the smaller of 0.36 × w and 0.2 × h; for Napoli that is min(29.52, 28.4)
  // = 28.4.
  PaintBackEmblem(cr, d, cx, cy, std::min(w * 0.36, h * 0.2));
  // The field's border is stroked after the pattern so no pattern edge shows past it.
  RoundedRectPath(cr, x, y, w, h, 3);
  SetColour(cr, d.back_line);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  StrokeOutline(cr, d);
  return FlattenKeyed(canvas);
}

Picture DrawSelectionFrame(const DeckStyle& d, int scale) {
  Canvas canvas(d.width, d.height, scale);
  cairo_t* cr = canvas.cr();
  // Three rings from the outside in: dark edge, bright blue, pale glow.
  CardOutlinePath(cr, d, 0);
  // Each fill covers the middle of the one before, leaving rings 1, 2 and 1 unit wide: dark,
  // bright blue, then pale.
  SetColour(cr, Hex(0x0b2f7a));
  cairo_fill(cr);
  CardOutlinePath(cr, d, 1);
  SetColour(cr, Hex(0x2f8cff));
  cairo_fill(cr);
  CardOutlinePath(cr, d, 3);
  SetColour(cr, Hex(0xa8d8ff));
  cairo_fill(cr);
  // Punch the inside out.
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  // With the CLEAR operator this fill erases everything inside inset 4, leaving the card's middle
  // fully transparent, so only the rings remain.
  CardOutlinePath(cr, d, 4);
  cairo_fill(cr);
  return FlattenKeyed(canvas);
}

}  // namespace packbuilder
