// Drawing the lines of a network table: the names at the seats, the lobby, and the strip's one message.
#include "render/seat_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/play_aids.h"
#include "table_fixture.h"

namespace quindora {
namespace {

using testing::kDeluxeBase;
using testing::kFeltColour;
using testing::TableFixture;

class SeatLinesTest : public TableFixture {
 protected:
  void DrawWith(const TableLines& lines) {
    modVBDX::BltClipped(assets_.BackgroundSurface, back_, modVBDX::WholeSurface, 0, 0, false);
    DrawTable(game_, assets_, back_, "10:30 AM", &lines);
    DrawTableLines(game_, lines, assets_, back_);
  }
  // Whether a rectangle holds nothing but felt.
  bool Bare(int left, int top, int right, int bottom) const {
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) {
        if (At(x, y) != kFeltColour) return false;
      }
    }
    return true;
  }
};

TEST_F(SeatLinesTest, EachNameStandsAtItsSeatCutToTheRoomThere) {
  TableLines lines;
  lines.SeatNames = {"Bob", "computer", "Annabella Smith", "(Carlo)"};  // as the seats name them
  DrawWith(lines);
  struct Case {
    int X, Y;
    std::string Text;  // what is written there: the name, shortened where the next card's place begins
  };
  const Case cases[] = {
      {5, 397, "Bob"},
      {613, 397, "computer"},
      // Ten glyphs fit at the partner's seat: a longer name is shortened with the font's ellipsis (three
      // stops here: this font has no wider sheet), its blank at the cut dropped.
      {613, 163, "Annabel..."},
      {140, 163, "(Carlo)"},
  };
  for (const Case& c : cases) {
    const int length = static_cast<int>(c.Text.size());
    EXPECT_EQ(ReadText(c.X, c.Y, length, kDeluxeBase), c.Text) << c.X << "," << c.Y;
    EXPECT_EQ(At(c.X + 17 * length + 2, c.Y), kFeltColour) << "written past the room at " << c.X << "," << c.Y;
  }
}

// With the guides on, the turn mark stands beside the name of the seat on turn: just after it, the name
// cut to leave the mark its room before the next card's place; before it at the seat before, whose name
// runs toward the table's top left place.
TEST_F(SeatLinesTest, WithTheGuidesTheTurnMarkStandsBesideTheName) {
  constexpr std::uint16_t kMarkColour = 0x7700;
  assets_.Aids.TurnMark = testing::Picture(18, 18, kMarkColour);
  TableLayout& l = game_.Layout;
  l.Row[10] = 600;  // ScreenH
  for (int seat = 0; seat < 4; ++seat) {
    static constexpr int kX[] = {5, 610, 610, 140};
    static constexpr int kY[] = {420, 420, 5, 5};
    l.Row[TableLayout::kDealXRow[seat]] = static_cast<std::int16_t>(kX[seat]);
    l.Row[TableLayout::kDealYRow[seat]] = static_cast<std::int16_t>(kY[seat]);
  }
  game_.Aids.Guides = true;
  TableLines lines;
  lines.SeatNames = {"Annabella Smith", "computer", "Bob", "(Carlo) Rossi"};
  struct Case {
    int X, Y;
    std::string Text;  // the name as written
    int MarkX, MarkY;  // the mark's top left corner
  };
  const Case cases[] = {
      {5, 397, "Annabe...", 5 + 9 * 17 + 3, 401},
      {613, 397, "computer", 613 + 8 * 17 + 3, 401},
      {613, 163, "Bob", 613 + 3 * 17 + 3, 160},
      {140, 163, "(Carlo)...", 140 - 18 - 3, 160},
  };
  for (int seat = 0; seat < 4; ++seat) {
    const Case& c = cases[seat];
    game_.CurrentSeat = seat;
    DrawWith(lines);
    const int length = static_cast<int>(c.Text.size());
    EXPECT_EQ(ReadText(c.X, c.Y, length, kDeluxeBase), c.Text) << "seat " << seat;
    EXPECT_EQ(At(c.X + 17 * length + 2, c.Y), kFeltColour) << "written past the room at seat " << seat;
    EXPECT_EQ(At(c.MarkX, c.MarkY), kMarkColour) << "seat " << seat;
    EXPECT_NE(At(c.MarkX - 1, c.MarkY), kMarkColour) << "seat " << seat;
  }
}

TEST_F(SeatLinesTest, NoLinesDrawNothing) {
  DrawWith(TableLines{});
  // The whole table between the top and the credit line is felt: nothing of the network drew.
  EXPECT_TRUE(Bare(0, 0, 800, 560));
  EXPECT_EQ(TableLinesFingerprint(TableLines{}), 0u);
}

TEST_F(SeatLinesTest, TheScorePageHidesTheNames) {
  game_.GameState = "END OF MATCH";
  TableLines lines;
  lines.SeatNames = {"Bob", "Ann", "Cy", "Di"};
  DrawWith(lines);
  EXPECT_EQ(ReadText(5, 397, 3, kDeluxeBase).find("Bob"), std::string::npos);
}

TEST_F(SeatLinesTest, TheLobbyIsCentredOnTheFelt) {
  TableLines lines;
  lines.Lobby = {"Table AB12", "Press Enter to start"};
  DrawWith(lines);
  // Ten glyphs centred on x 400: from 400 - 85; twenty from 400 - 170, one row lower.
  EXPECT_EQ(ReadText(315, 205, 10, kDeluxeBase), "Table AB12");
  EXPECT_EQ(ReadText(230, 235, 20, kDeluxeBase), "Press Enter to start");
}

TEST_F(SeatLinesTest, TheInvitationStandsAboveTheUpperNamesAFullRowAcrossTheTable) {
  TableLines lines;
  lines.SeatNames = {"Bob", "Ann", "Cy", "Di"};
  lines.Lobby = {"Seat 0: Bob - you"};
  const std::string widest(47, 'W');  // the most a row holds
  lines.Invitation = {"Tell the others to join at", widest, "with the code AB12"};
  DrawWith(lines);
  // Rows 30 pixels apart (87 pixels for three), in the middle of the 163 above the names.
  EXPECT_EQ(ReadText(400 - 13 * 17, 38, 26, kDeluxeBase), "Tell the others to join at");
  EXPECT_EQ(ReadText(400 - 47 * 17 / 2, 68, 47, kDeluxeBase), widest);
  EXPECT_EQ(ReadText(400 - 9 * 17, 98, 18, kDeluxeBase), "with the code AB12");
  EXPECT_EQ(ReadText(140, 163, 2, kDeluxeBase), "Di");
  EXPECT_TRUE(Bare(0, 0, 800, 38)) << "nothing above the first row";
  EXPECT_TRUE(Bare(0, 125, 800, 163)) << "nothing between the last row and the names";
  // Five rows (three addresses) still end above the names.
  lines.Invitation = {"a", "b", "c", "d", "with the code AB12"};
  DrawWith(lines);
  EXPECT_EQ(ReadText(400 - 9 * 17, 128, 18, kDeluxeBase), "with the code AB12");
}

TEST_F(SeatLinesTest, TheStripShowsOneMessageLostConnectionFirstOverTheGuidesStatus) {
  // The guides' status stands on the strip; a table's message takes its place while it stands.
  game_.Aids.Guides = true;
  game_.Aids.Status = GuideStatus::NoCapture;
  struct Case {
    TableLines Lines;
    std::string Shown;  // the one row that stands in the strip
  };
  TableLines notice;
  notice.Notice = "Ann left";
  TableLines paused = notice;
  paused.PausedBy = "Paused by Bob";
  TableLines lost = paused;
  lost.Connection = "Connection lost";
  for (const Case& c : {Case{notice, "Ann left"}, Case{paused, "Paused by Bob"}, Case{lost, "Connection lost"}}) {
    DrawWith(c.Lines);
    const int width = static_cast<int>(c.Shown.size()) * 17;
    const int left = 412 - width / 2;
    EXPECT_EQ(ReadText(left, 533, static_cast<int>(c.Shown.size()), kDeluxeBase), c.Shown);
    // Nothing else of the strip: the felt left and right of the row, and above and below it.
    EXPECT_TRUE(Bare(214, 518, left, 572)) << c.Shown;
    EXPECT_TRUE(Bare(left + width + 2, 518, 610, 572)) << c.Shown;
    EXPECT_TRUE(Bare(214, 518, 610, 533)) << c.Shown;
  }
}

TEST_F(SeatLinesTest, AMessageComingToAFrameComposedByChangesIsShown) {
  // The window composes each frame from what changed since the one before.
  TableLines lines;
  lines.SeatNames = {"Bob", "Cy", "Ann", "Di"};
  back_.BeginFrame();
  DrawWith(lines);
  back_.EndFrame(true);
  lines.Notice = "Waiting for Ann...";
  back_.BeginFrame();
  DrawWith(lines);
  const std::vector<modVBDX::PixelRect> changed = back_.EndFrame(false);
  const int width = static_cast<int>(lines.Notice.size()) * 17;
  const int left = 412 - width / 2;
  EXPECT_EQ(ReadText(left, 533, static_cast<int>(lines.Notice.size()), kDeluxeBase), lines.Notice);
  // And the window is sent the message's area.
  const bool sent = std::any_of(changed.begin(), changed.end(), [&](const modVBDX::PixelRect& r) {
    return r.X <= left && r.Y <= 533 && r.X + r.W >= left + width && r.Y + r.H >= 533 + 20;
  });
  EXPECT_TRUE(sent) << changed.size() << " areas changed";
}

TEST(SeatLinesFingerprint, ChangesWithEveryLine) {
  TableLines base;
  base.SeatNames = {"a", "b", "c", "d"};
  const std::uint64_t before = TableLinesFingerprint(base);
  TableLines names = base;
  names.SeatNames[3] = "e";
  TableLines notice = base;
  notice.Notice = "x";
  TableLines paused = base;
  paused.PausedBy = "x";
  TableLines lobby = base;
  lobby.Lobby = {"x"};
  TableLines invitation = base;
  invitation.Invitation = {"x"};
  for (const TableLines& changed : {names, notice, paused, lobby, invitation}) EXPECT_NE(TableLinesFingerprint(changed), before);
}

}  // namespace
}  // namespace quindora
