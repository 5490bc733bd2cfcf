// The table layout: positions, sizes and motion step counts, scaled from the 1024 x 768 design space.
#include "rules/table_layout.h"

#include <cmath>
#include <cstdint>

namespace quindora {
namespace {

// Both axes scale by the same factor: 800 / 1024 = 600 / 768.
constexpr double kScale = 0.78125;

// A design value on the 800 x 600 screen, rounded to the nearest pixel, halves to even.
std::int16_t Scaled(int designValue) {
  return static_cast<std::int16_t>(std::nearbyint(designValue * kScale));
}

struct Deck {
  int Factor;  // x step between the user's hand cards, in design pixels
  int Width;
  int Height;
};

Deck DeckOf(const std::string& deckName) {
  if (deckName == "Camoin") return {74, 99, 153};
  if (deckName == "Grafop") return {82, 84, 153};
  return {74, 91, 151};
}

}  // namespace

int CardHeightFor(const std::string& deckName) { return DeckOf(deckName).Height; }

void ComputeTableLayout(TableLayout& layout, const std::string& deckName, const std::string& resolution,
                        bool slowAnimation) {
  (void)resolution;  // the 1024 x 768 set is never offered, so every run uses the 800 x 600 values
  const Deck deck = DeckOf(deckName);
  const std::int16_t motionSteps = slowAnimation ? 40 : 20;
  auto& r = layout.Row;
  r.fill(0);

  r[1] = 5;
  r[2] = 5;
  r[3] = 45;
  r[4] = 240;
  r[5] = 635;
  r[6] = 420;
  r[7] = 610;
  r[8] = 140;
  r[9] = 800;
  r[10] = 600;
  r[11] = 4;
  r[12] = 4;
  r[13] = 650;
  r[14] = 450;
  r[15] = 45;
  r[16] = 635;
  r[17] = 240;
  r[18] = 240;
  // The score page.
  r[19] = Scaled(350);
  r[20] = Scaled(120);
  r[21] = Scaled(40);
  r[22] = Scaled(350);
  r[23] = Scaled(560);
  r[24] = Scaled(350);
  r[25] = Scaled(600);
  // The stock.
  r[26] = r[1];
  r[27] = Scaled(10);
  r[28] = 1;
  r[29] = r[2];
  r[30] = r[1] + 5;
  r[31] = r[2] + 5;
  r[32] = Scaled(200);
  r[33] = Scaled(5);
  r[34] = 700;  // the clock is placed in screen pixels
  r[35] = 572;
  r[36] = Scaled(10);
  r[37] = Scaled(10);
  // Rows 38 to 49 stay 0 on this screen.
  r[50] = motionSteps;
  r[51] = motionSteps;
  r[52] = Scaled(10);
  r[53] = Scaled(10);
  r[54] = motionSteps;
  r[55] = motionSteps / 2;
  r[56] = 1;
  r[57] = Scaled(200);
  r[58] = Scaled(20);
  r[59] = Scaled(260);
  r[60] = Scaled(15);
  // Deal targets of the four seats.
  r[61] = r[1];
  r[62] = Scaled(deck.Factor);
  r[63] = r[6];
  r[64] = r[7];
  r[65] = r[6];
  r[66] = Scaled(8);
  r[67] = r[7];
  r[68] = Scaled(8);
  r[69] = r[2];
  r[70] = r[8];
  r[71] = r[2];
  r[72] = Scaled(8);
  r[73] = Scaled(830);
  r[74] = Scaled(300);
  r[75] = Scaled(200);
  r[76] = Scaled(16);
  r[77] = Scaled(260);
  r[78] = Scaled(10);
  r[79] = r[1];
  r[80] = r[2];
  r[81] = r[1] + 10;
  r[82] = r[2] + 40;
  r[83] = r[1];
  r[84] = r[2];
  // The user's hand.
  r[85] = r[1];
  r[86] = r[62];
  r[87] = r[6];
  r[88] = static_cast<std::int16_t>(deck.Width);
  layout.Blanks = std::string(6, ' ');
  layout.Row90 = static_cast<float>(15 * kScale);
  layout.Row91 = static_cast<float>(11 * kScale);
}

}  // namespace quindora
