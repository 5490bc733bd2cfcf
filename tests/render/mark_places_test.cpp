// The guides' marks and the keyboard focus each keep a place of their own: drawn with the pack the build
// makes, at the table's own size and at twice it from the larger art, every mark keeps clear of what is
// drawn beside it (names at the seats, resting and flying cards, the bottom line, the other marks).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/back_buffer.h"
#include "render/play_aids.h"
#include "render/seat_lines.h"
#include "render/table_renderer.h"
#include "resources/assets.h"
#include "resources/jpeg_to_bmp.h"
#include "resources/larger_art.h"
#include "resources/unpack.h"
#include "rules/card_module.h"
#include "rules/table_layout.h"

namespace quindora {
namespace {

namespace fs = std::filesystem;
using modVBDX::BackBuffer;

const fs::path kPack = fs::path(QUINDORA_BUILD_DIR) / PakFileName;

// A table to draw: the game and, at a network table, the lines about it.
struct Scene {
  Game game;
  TableLines lines;
};

// The longest name a seat can be given: the table cuts names to 16 characters. W is the widest glyph.
const std::string kLongName(16, 'W');
// The same in Greek capitals, two bytes each: the places count characters, not bytes.
const std::string kLongGreekName = [] {
  std::string name;
  for (int i = 0; i < 16; ++i) name += "\xCE\xA9";  // Ω
  return name;
}();

void Show(CardRecord& r, int code, float x, float y, bool faceUp) {
  r.Code = code;
  r.X = x;
  r.Y = y;
  r.Visible = true;
  r.FaceUp = faceUp;
}

// A seat's hand of `count` cards at its deal places (a hand holds at most three).
void DealHand(Game& g, int seat, int count) {
  const TableLayout& l = g.Layout;
  for (int i = 0; i < count; ++i) {
    Show(g.HandCards[seat][i], 4 * i + seat, static_cast<float>(l.DealX(seat) + i * l.DealStepX(seat)),
         static_cast<float>(l.DealY(seat)), seat == 0);
  }
}

// A card at table place `slot`, shifted by the largest random spread a laid or dealt card can get.
void LayAtSlot(Game& g, int slot, bool farthest) {
  const TableSlot& place = g.TableSlots[slot];
  const TableLayout& l = g.Layout;
  const int dx = farthest ? std::max(l.PlaySpreadX(), l.TableSpreadX()) - 1 : 0;
  const int dy = farthest ? std::max(l.PlaySpreadY(), l.TableSpreadY()) - 1 : 0;
  Show(g.TableCards[g.TableCount], g.TableCount % 28, static_cast<float>(place.X + dx),
       static_cast<float>(place.Y + dy), true);
  g.TableCards[g.TableCount].Slot = slot;
  ++g.TableCount;
}

// An empty table of `deck` in play, the user on turn.
std::unique_ptr<Scene> EmptyTable(const std::string& deck) {
  auto scene = std::make_unique<Scene>();
  Game& g = scene->game;
  ComputeTableLayout(g.Layout, deck, "800x600", false);
  Card_Module::InitTableLayout(g);
  g.GameState = "NORMAL PLAY";
  g.CurrentSeat = 0;
  g.Aids.Guides = true;
  return scene;
}

// Every place a card can rest at once: the four hands, a card at each table place at both ends of its
// spread, both piles with every sweep marker, the stock; and the longest names at the four seats.
std::unique_ptr<Scene> BusyTable(const std::string& deck) {
  auto scene = EmptyTable(deck);
  Game& g = scene->game;
  for (int seat = 0; seat < 4; ++seat) DealHand(g, seat, 3);
  for (int slot = 0; slot < 13; ++slot) {
    LayAtSlot(g, slot, false);
    LayAtSlot(g, slot, true);
  }
  const TableLayout& l = g.Layout;
  for (int i = 0; i < 3; ++i) {
    Show(g.WePile[i], 0, static_cast<float>(l.WePileX()), static_cast<float>(l.WePileY()), false);
    Show(g.TheyPile[i], 0, static_cast<float>(l.TheyPileX()), static_cast<float>(l.TheyPileY()), false);
  }
  g.WePileCount = g.TheyPileCount = 3;
  for (int k = 0; k < 15; ++k) {
    for (auto* marks : {&g.WeSweepMarks, &g.TheySweepMarks}) {
      (*marks)[k].Visible = true;
      (*marks)[k].Code = k;
    }
  }
  g.DeckPos = 20;
  for (int i = 19; i < 28; ++i) {
    g.DeckCards[i].Code = i;
    g.DeckCards[i].Visible = true;
    g.DeckCards[i].X = static_cast<float>(l.StockX() + l.StockOffsetX() - (i - g.DeckPos) * l.StockStepX());
    g.DeckCards[i].Y = static_cast<float>(l.StockY());
  }
  for (std::string& name : scene->lines.SeatNames) name = kLongName;
  return scene;
}

// The index of the card that lies lowest on the table, at its place's farthest shift.
int LowestTableCard(const Game& g) {
  int lowest = 0;
  for (int i = 1; i < g.TableCount; ++i) {
    if (g.TableCards[i].Y > g.TableCards[lowest].Y) lowest = i;
  }
  return lowest;
}

// The user's capture choice on the busy table, the status line saying `status`: the card just played
// outlined and, with the keys in use, the focus ring on another card of the lowest row.
std::unique_ptr<Scene> CaptureChoice(const std::string& deck, GuideStatus status, int sum, int value,
                                     bool keys) {
  auto scene = BusyTable(deck);
  Game& g = scene->game;
  PlayerAids& a = g.Aids;
  a.Status = status;
  a.StatusSum = sum;
  a.StatusValue = value;
  if (status == GuideStatus::SingleMustGo) a.SingleToTake = value;
  const int lowest = LowestTableCard(g);
  a.LastPlayedCode = g.TableCards[lowest].Code;
  a.FocusShown = keys;
  // Another card of the lowest row: the place to its left or right.
  for (int i = 0; i < g.TableCount; ++i) {
    if (i != lowest && g.TableCards[i].Y == g.TableCards[lowest].Y) a.FocusTable = i;
  }
  return scene;
}

// How a mark must stand to what is drawn beside it.
enum class Relation {
  Apart,    // with felt between them all round: at least one table pixel of it
  Beneath,  // a card over it hides it: nothing of the mark shows over the card
};

struct Case {
  std::string mark;    // what is drawn
  std::string beside;  // what it must keep clear of
  std::function<std::unique_ptr<Scene>(const std::string& deck)> withMark;
  std::function<void(Scene&)> takeMarkAway;
  Relation relation = Relation::Apart;
  // The guides' advice takes the credit line's place: in the frame without the mark the credit line is
  // taken out as well, so that the two frames differ by the mark alone.
  bool takesCreditLinePlace = false;
};

// Output pixels of one frame, and sets of them.
using Frame = std::vector<std::uint16_t>;
struct Ink {
  int width = 0;
  int height = 0;
  std::vector<bool> on;
  bool At(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && on[y * width + x]; }
  int Count() const { return static_cast<int>(std::count(on.begin(), on.end(), true)); }
};

struct Scale {
  int factor;
  const char* name;
};

class MarkPlacesTest : public ::testing::TestWithParam<Scale> {
 protected:
  static void SetUpTestSuite() {
    base_ = new fs::path(fs::temp_directory_path() / ("quindora_mark_places_" + std::to_string(getpid())));
    fs::remove_all(*base_);
    const UnpackOutcome outcome = UnpackResources(kPack, *base_, ConvertJpegToBmp);
    ASSERT_TRUE(outcome.ok()) << outcome.error;
  }
  static void TearDownTestSuite() {
    fs::remove_all(*base_);
    delete base_;
    base_ = nullptr;
  }

  // The deck's pictures, at the scale under test: at twice the size from the larger pack's drawings.
  void Load(const std::string& deck) {
    assets_ = std::make_unique<Assets>();
    ASSERT_FALSE(LoadGraphics(*assets_, *base_, deck).has_value());
    back_ = std::make_unique<BackBuffer>();
    const int factor = GetParam().factor;
    if (factor != 1) {
      ASSERT_FALSE(LoadLargerArt(*assets_, LargerPackPath(kPack), deck).has_value());
      ASSERT_TRUE(back_->SetOutput(modVBDX::LayoutForOutput(800 * factor, 600 * factor)));
    }
    ASSERT_FALSE(ScaleGraphics(*assets_, factor).has_value());
    felt_ = Compose(nullptr);
  }

  // One frame as the game composes it: felt, table, then the lines of a network table.
  Frame Compose(const Scene* scene, bool withoutCreditLine = false) {
    modVBDX::BltClipped(assets_->BackgroundSurface, *back_, modVBDX::WholeSurface, 0, 0, false);
    if (scene != nullptr) {
      DrawTable(scene->game, *assets_, *back_, "10:08 AM", &scene->lines);
      DrawTableLines(scene->game, scene->lines, *assets_, *back_);
    }
    if (withoutCreditLine) {
      // Its glyphs: from a pixel below the clock's row, up to x 427.
      const int top = scene->game.Layout.ClockY() + 1;
      modVBDX::BltClipped(assets_->BackgroundSurface, *back_, modVBDX::Rect{0, top, 428, 600}, 0, top, false);
    }
    Frame pixels;
    pixels.reserve(static_cast<std::size_t>(back_->PixelWidth()) * back_->PixelHeight());
    for (int y = 0; y < back_->PixelHeight(); ++y) {
      for (int x = 0; x < back_->PixelWidth(); ++x) pixels.push_back(back_->Pixel(x, y));
    }
    return pixels;
  }

  Ink NoInk() const { return {back_->PixelWidth(), back_->PixelHeight(), std::vector<bool>(felt_.size())}; }
  // What a frame shows over the felt.
  Ink InkOf(const Frame& frame) const {
    Ink ink = NoInk();
    for (std::size_t i = 0; i < frame.size(); ++i) ink.on[i] = frame[i] != felt_[i];
    return ink;
  }

  // Draws the case both ways and tells how near the mark comes to the rest; fails the relation's check.
  void Check(const std::string& deck, const Case& c) {
    SCOPED_TRACE(deck + ": " + c.mark + " beside " + c.beside);
    const int factor = GetParam().factor;
    std::unique_ptr<Scene> scene = c.withMark(deck);
    const Frame with = Compose(scene.get());
    c.takeMarkAway(*scene);
    const Frame without = Compose(scene.get(), c.takesCreditLinePlace);
    // The mark: what the frame shows where it differs from the frame without the mark. The rest: whatever
    // else the frame shows (for a mark that takes another's place, as the advice takes the credit line's,
    // that other is gone), or, for a mark beneath, all that the frame without it shows.
    Ink mark = InkOf(with);
    for (std::size_t i = 0; i < with.size(); ++i) mark.on[i] = mark.on[i] && with[i] != without[i];
    ASSERT_GT(mark.Count(), 0) << "the mark is drawn";
    Ink rest = c.relation == Relation::Apart ? InkOf(with) : InkOf(without);
    if (c.relation == Relation::Apart) {
      for (std::size_t i = 0; i < rest.on.size(); ++i) rest.on[i] = rest.on[i] && !mark.on[i];
    }
    const int nearest = Nearest(mark, rest, 4 * factor);
    if (std::getenv("QUINDORA_MARK_DISTANCES") != nullptr) {
      std::printf("x%d %s: %s / %s: %d\n", factor, deck.c_str(), c.mark.c_str(), c.beside.c_str(), nearest);
    }
    if (c.relation == Relation::Apart) {
      EXPECT_GT(nearest, factor) << "no felt between them: " << nearest << " output pixels apart";
    } else {
      EXPECT_GT(nearest, 0) << "the mark shows over what lies above it";
    }
  }

  // The nearest pixel of `other` to any pixel of `mark` (the larger of the x and y distances), looked for
  // up to `limit` pixels away; limit + 1 when none is that near.
  static int Nearest(const Ink& mark, const Ink& other, int limit) {
    int nearest = limit + 1;
    for (int y = 0; y < mark.height; ++y) {
      for (int x = 0; x < mark.width; ++x) {
        if (!mark.on[y * mark.width + x]) continue;
        for (int r = 0; r < nearest; ++r) {
          bool found = false;
          for (int d = -r; d <= r && !found; ++d) {
            found = other.At(x + d, y - r) || other.At(x + d, y + r) || other.At(x - r, y + d) ||
                    other.At(x + r, y + d);
          }
          if (found) {
            if (std::getenv("QUINDORA_MARK_WHERE")) std::printf("  near %d,%d r %d\n", x, y, r);
            nearest = r;
            break;
          }
        }
      }
    }
    return nearest;
  }

  static fs::path* base_;
  std::unique_ptr<Assets> assets_;
  std::unique_ptr<BackBuffer> back_;
  Frame felt_;
};

fs::path* MarkPlacesTest::base_ = nullptr;

const char* const kSeats[] = {"your seat", "the next seat", "the partner's seat", "the seat before"};

std::vector<Case> TurnMarkCases() {
  std::vector<Case> cases;
  for (int seat = 0; seat < 4; ++seat) {
    for (const std::string& name : {std::string(), std::string("Al"), kLongName, kLongGreekName}) {
      cases.push_back(
          {std::string("the turn mark at ") + kSeats[seat],
           (name.empty() ? std::string("no name") : "the name " + name) + " and every resting card",
           [seat, name](const std::string& deck) {
             auto scene = BusyTable(deck);
             for (std::string& n : scene->lines.SeatNames) n = name;
             scene->game.CurrentSeat = seat;
             return scene;
           },
           [](Scene& s) { s.game.CurrentSeat = -1; }});
    }
  }
  return cases;
}

// Every text of the status line, worded for the mouse and for the keys, with the widest numbers.
std::vector<Case> StatusCases() {
  struct Status {
    GuideStatus status;
    int sum, value;
  };
  const Status statuses[] = {
      {GuideStatus::YourTurn, 0, 0},      {GuideStatus::NoCapture, 0, 0},
      {GuideStatus::ChooseCards, 10, 10}, {GuideStatus::AceTakesTable, 0, 1},
      {GuideStatus::SingleMustGo, 7, 7},  {GuideStatus::SumTooHigh, 55, 10},
  };
  std::vector<Case> cases;
  for (const Status& s : statuses) {
    for (bool keys : {false, true}) {
      PlayerAids aids;
      aids.Status = s.status;
      aids.StatusSum = s.sum;
      aids.StatusValue = s.value;
      aids.SingleToTake = s.status == GuideStatus::SingleMustGo ? s.value : 0;
      aids.FocusShown = keys;
      const std::string text = GuideStatusText(aids);
      const auto scene = [s, keys](const std::string& deck) {
        return CaptureChoice(deck, s.status, s.sum, s.value, keys);
      };
      const std::string advice = GuideAdviceText(aids);
      cases.push_back(
          {"the status \"" + text + "\"", "the lowest table cards, their rings and the bottom line", scene,
           [](Scene& sc) { sc.game.Aids.Status = GuideStatus::None; }, Relation::Apart, !advice.empty()});
      if (advice.empty()) continue;
      cases.push_back({"the advice \"" + advice + "\"", "the player's hand, the sound-off mark and the clock",
                       [scene](const std::string& deck) {
                         auto sc = scene(deck);
                         sc->game.Aids.SoundOff = true;
                         return sc;
                       },
                       [](Scene& sc) { sc.game.Aids.Status = GuideStatus::None; }, Relation::Apart, true});
    }
  }
  cases.push_back({"the status \"PAUSED\"", "the lowest table cards and the bottom line",
                   [](const std::string& deck) {
                     auto scene = BusyTable(deck);
                     scene->game.Paused = true;
                     return scene;
                   },
                   [](Scene& sc) { sc.game.Paused = false; }});
  return cases;
}

std::vector<Case> BottomLineCases() {
  std::vector<Case> cases;
  for (bool paused : {false, true}) {
    cases.push_back({paused ? "the sound-off mark while paused" : "the sound-off mark",
                     "the credit line, the clock and the next seat's hand",
                     [paused](const std::string& deck) {
                       auto scene = BusyTable(deck);
                       scene->game.Aids.SoundOff = true;
                       scene->game.Paused = paused;
                       return scene;
                     },
                     [](Scene& sc) { sc.game.Aids.SoundOff = false; }});
  }
  // Round each card of the hand, on its own: the neighbours in the hand lie under the ring by design.
  for (int place = 0; place < 3; ++place) {
    cases.push_back({"the focus ring round hand card " + std::to_string(place + 1),
                     "the card and the bottom line",
                     [place](const std::string& deck) {
                       auto scene = EmptyTable(deck);
                       Game& g = scene->game;
                       DealHand(g, 0, 3);
                       for (int other = 0; other < 3; ++other) g.HandCards[0][other].Visible = other == place;
                       g.Aids.Guides = false;
                       g.Aids.FocusShown = true;
                       g.Aids.FocusHand = place;
                       return scene;
                     },
                     [](Scene& sc) { sc.game.Aids.FocusShown = false; }});
  }
  return cases;
}

// A text longer than its place, from the network (free text): fitted to its place, it keeps clear of the
// cards, the names and the bottom line.
std::vector<Case> LongTextCases() {
  std::vector<Case> cases;
  // A notice of a length no strip holds, with letters from the wider sheets: two rows, the second
  // shortened.
  cases.push_back({"a notice longer than the strip", "the lowest table cards, the names and the bottom line",
                   [](const std::string& deck) {
                     auto scene = BusyTable(deck);
                     scene->lines.Notice =
                         "\xCE\x9F \xCE\xA9\xCE\xA9\xCE\xA9\xCE\xA9\xCE\xA9\xCE\xA9\xCE\xA9\xCE\xA9 "
                         "\xC3\xBC" "bernimmt den Platz von WWWWWWWWWWWWWWWW am Tisch f\xC3\xBCr die n\xC3\xA4" "chste Hand";
                     return scene;
                   },
                   [](Scene& sc) { sc.lines.Notice.clear(); }});
  return cases;
}

TEST_P(MarkPlacesTest, EachMarkKeepsClearOfWhatIsBesideIt) {
  std::vector<Case> cases = TurnMarkCases();
  for (std::vector<Case> more : {StatusCases(), BottomLineCases(), LongTextCases()}) {
    cases.insert(cases.end(), more.begin(), more.end());
  }
  for (const std::string deck : {"Royal", "Camoin", "Grafop"}) {
    Load(deck);
    for (const Case& c : cases) Check(deck, c);
  }
}

// A card flying out of a seat's hand, as the next play starts, passes over the turn mark of that seat
// and hides it where it passes.
TEST_P(MarkPlacesTest, TheTurnMarkLiesBeneathACardPassingOverIt) {
  Load("Camoin");
  for (int seat = 0; seat < 4; ++seat) {
    for (int step = 0; step < 8; ++step) {
      // The card's corner takes eight places on the mark's picture (18 x 18 at the table's scale).
      Check("Camoin", {std::string("the turn mark at ") + kSeats[seat], "a card flying over it",
                       [seat, step](const std::string& deck) {
                         auto scene = EmptyTable(deck);
                         Game& g = scene->game;
                         DealHand(g, seat, 3);
                         g.CurrentSeat = seat;
                         const TableLayout& l = g.Layout;
                         const bool lower = l.DealY(seat) > 300;
                         const float markX = static_cast<float>(l.DealX(seat) + 10);
                         const float markY =
                             static_cast<float>(lower ? l.DealY(seat) - 19 : l.DealY(seat) + 155);
                         // Its edge crosses the mark: its top edge a little below the mark's top, or its
                         // bottom edge a little below the mark's top for a card leaving an upper hand.
                         CardRecord& flying = g.HandCards[seat][2];
                         flying.Moving = true;
                         flying.X = markX + static_cast<float>(step % 4) * 5 - 4;
                         flying.Y = markY + static_cast<float>(6 + step / 4 * 6 - (lower ? 0 : 153));
                         return scene;
                       },
                       [](Scene& sc) { sc.game.CurrentSeat = -1; }, Relation::Beneath});
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, MarkPlacesTest, ::testing::Values(Scale{1, "Own"}, Scale{2, "Twice"}),
                         [](const auto& info) { return std::string(info.param.name) + "Size"; });

}  // namespace
}  // namespace quindora
