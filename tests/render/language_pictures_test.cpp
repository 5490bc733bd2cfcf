// The table in each of the game's languages, drawn with the built pack's fonts: every character of every
// text has its glyph (no placeholder), and every text stays in its place: the pixels where a language's
// picture differs from the English one lie inside the boxes of the texts drawn there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "language_helpers.h"
#include "net/protocol.h"
#include "net/window_seat.h"
#include "platform/errors.h"
#include "i18n/glyph_set.h"
#include "i18n/utf8.h"
#include "render/play_aids.h"
#include "render/seat_lines.h"
#include "render/table_renderer.h"
#include "resources/assets.h"
#include "resources/jpeg_to_bmp.h"
#include "resources/unpack.h"
#include "rules/table_layout.h"

namespace quindora {
namespace {

namespace fs = std::filesystem;

struct Box {
  int Left, Top, Right, Bottom;  // right and bottom excluded
  bool Holds(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
};

// One place of the table where text is drawn: how to set the game up, the texts it then shows (worded in
// the language in force), and the boxes they must stay in.
struct Scene {
  const char* name;
  std::function<void(Game&, TableLines&)> set;
  std::function<std::vector<std::string>(const Game&, const TableLines&)> texts;
  std::function<std::vector<Box>(const Assets&)> boxes;
};

constexpr int kBottomLine = 572;  // the clock's row, ClockY of the 800 x 600 table
constexpr Box kStatusStrip{214, 533, 610, 533 + 27};
// The credit line, the advice (a pixel lower) and the sound-off mark, on the bottom line.
constexpr Box kBottomLeft{0, kBottomLine, 610, 600};
constexpr Box kMatchScore{680, 0, 800, 130};

std::vector<std::string> GuideTexts(const Game& g, const TableLines&) {
  return {GuideStatusText(g.Aids), GuideAdviceText(g.Aids), _(kCreditLine.data()), _("Sound off"),
          C_("match score", "WE"), C_("match score", "THEY"), _("PAUSED")};
}

// Where the guides' texts stand: the status strip, the credit line's corner and the match score.
std::vector<Box> GuideBoxes(const Assets&) { return {kStatusStrip, kBottomLeft, kMatchScore}; }

const std::vector<Scene>& Scenes() {
  static const std::vector<Scene> scenes = {
      {"status line, advice and sound off",
       [](Game& g, TableLines&) {
         g.Aids.Guides = true;
         g.Aids.SoundOff = true;
         g.Aids.Status = GuideStatus::SumTooHigh;
         g.Aids.StatusSum = 19;
         g.Aids.StatusValue = 10;
       },
       GuideTexts, GuideBoxes},
      {"status line with the keys",
       [](Game& g, TableLines&) {
         g.Aids.Guides = true;
         g.Aids.FocusShown = true;
         g.Aids.Status = GuideStatus::SingleMustGo;
         g.Aids.SingleToTake = 7;
       },
       GuideTexts, GuideBoxes},
      {"the ace takes the table",
       [](Game& g, TableLines&) {
         g.Aids.Guides = true;
         g.Aids.FocusShown = true;
         g.Aids.Status = GuideStatus::AceTakesTable;
       },
       GuideTexts, GuideBoxes},
      {"page of keys",
       [](Game& g, TableLines&) { g.Aids.HelpShown = true; },
       [](const Game&, const TableLines&) {
         std::vector<std::string> texts = {_("KEYS"), _("Any key or click goes back to the game")};
         for (const auto& [key, meaning] : KeysPageRows()) texts.insert(texts.end(), {key, meaning});
         return texts;
       },
       [](const Assets&) { return std::vector<Box>{{5, 0, 795, 560}, kBottomLeft}; }},
      {"score page",
       [](Game& g, TableLines&) {
         g.GameState = "END OF MATCH";
         g.HandNo = 2;
         g.HistWe[0] = 9;
         g.HistThey[0] = 3;
         g.HistWe[1] = 14;
         g.HistThey[1] = 4;
         g.MatchWe = 23;
         g.MatchThey = 7;
         g.ResultText = "We Won!";
       },
       [](const Game&, const TableLines&) {
         return std::vector<std::string>{_("Cards:"), _("Coins:"), _("7coin:"), _("Prime:"), _("Velmo:"),
                                         C_("score sheet", "We"), C_("score sheet", "They"), _("We Won!"),
                                         _(kCreditLine.data())};
       },
       // The score sheet's picture, and the credit line below it.
       [](const Assets& a) {
         TableLayout l;
         ComputeTableLayout(l, "Royal", "800x600", false);
         return std::vector<Box>{{l.ScorePicX(), l.ScorePicY(), l.ScorePicX() + a.ScorePageSurface.Width(),
                                  l.ScorePicY() + a.ScorePageSurface.Height()},
                                 kBottomLeft};
       }},
      {"lobby and a notice",
       [](Game& g, TableLines& lines) {
         g.GameState = "";
         net::Seats seats;
         seats.Seat[0] = {"Ανδρέας", net::Holder::Person};
         seats.Seat[1] = {"Chloé", net::Holder::Away};
         lines.Lobby = net::LobbyRows(seats, 0, "K7QX2M", false);
         lines.Notice = net::NoticeText(net::Notice{net::NoticeCode::Watching, "Jürgen", ""});
       },
       [](const Game&, const TableLines& lines) {
         std::vector<std::string> texts = lines.Lobby;
         texts.push_back(lines.Notice);
         return texts;
       },
       [](const Assets&) { return std::vector<Box>{{5, 150, 795, 460}, {214, 520, 610, 600}}; }},
  };
  return scenes;
}

// The built pack, unpacked and loaded once for every language.
class LanguagePictures : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    base_ = new fs::path(fs::temp_directory_path() / ("quindora_language_pictures_" + std::to_string(getpid())));
    fs::remove_all(*base_);
    const UnpackOutcome outcome = UnpackResources(fs::path(QUINDORA_BUILD_DIR) / PakFileName, *base_, ConvertJpegToBmp);
    ASSERT_TRUE(outcome.ok()) << outcome.error;
    assets_ = new Assets;
    ASSERT_FALSE(LoadGraphics(*assets_, *base_, "Royal", outcome.backgroundBmp).has_value());
  }
  static void TearDownTestSuite() {
    fs::remove_all(*base_);
    delete assets_;
    delete base_;
  }

  // The scene drawn in the language in force.
  static std::vector<std::uint16_t> Draw(const Scene& scene) {
    Game game;
    ComputeTableLayout(game.Layout, "Royal", "800x600", false);
    game.GameState = "NORMAL PLAY";
    TableLines lines;
    scene.set(game, lines);
    modVBDX::BackBuffer back(800, 600);
    modVBDX::BltClipped(assets_->BackgroundSurface, back, modVBDX::WholeSurface, 0, 0, false);
    DrawTable(game, *assets_, back, "10:30 AM", &lines);
    DrawTableLines(game, lines, *assets_, back);
    return back.Pixels();
  }

  static std::vector<std::string> Texts(const Scene& scene) {
    Game game;
    TableLines lines;
    scene.set(game, lines);
    return scene.texts(game, lines);
  }

  static fs::path* base_;
  static Assets* assets_;
};
fs::path* LanguagePictures::base_ = nullptr;
Assets* LanguagePictures::assets_ = nullptr;

TEST_P(LanguagePictures, EveryTextHasItsGlyphsAndStaysInItsPlace) {
  ASSERT_TRUE(WideGlyphsLoaded(*assets_)) << "the built pack has no wider font sheets";
  for (const Scene& scene : Scenes()) {
    std::vector<std::uint16_t> english;
    {
      const testing::Language language(nullptr);
      english = Draw(scene);
    }
    const testing::Language language(GetParam());
    for (const std::string& text : Texts(scene)) {
      for (std::size_t at = 0; at < text.size();) {
        const utf8::Step step = utf8::Decode(text, at);
        const bool drawn = step.Valid && ((step.Code >= 32 && step.Code <= 126) || WideCell(step.Code));
        EXPECT_TRUE(drawn) << scene.name << ": \"" << text << "\" has a character the fonts lack at byte " << at;
        at += step.Bytes;
      }
    }
    const std::vector<std::uint16_t> translated = Draw(scene);
    ASSERT_EQ(translated.size(), english.size());
    int changed = 0;
    int strays = 0;
    const std::vector<Box> boxes = scene.boxes(*assets_);
    for (int y = 0; y < 600; ++y) {
      for (int x = 0; x < 800; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * 800 + static_cast<std::size_t>(x);
        if (translated[i] == english[i]) continue;
        ++changed;
        bool inside = false;
        for (const Box& box : boxes) inside = inside || box.Holds(x, y);
        if (!inside && strays++ == 0) ADD_FAILURE() << scene.name << ": text drawn outside its place at " << x << ", " << y;
      }
    }
    EXPECT_GT(changed, 0) << scene.name << ": nothing is worded otherwise than in English";
  }
}

// A message box wraps its text to the columns of the screen: a long message in the language still reads
// in lines that fit.
TEST_P(LanguagePictures, LongMessagesWrapToTheBoxesColumns) {
  const testing::Language language(GetParam());
  const std::size_t columns = modVBDX::MessageBoxColumns(800);
  for (const std::string& message :
       {std::string("quindora: ") + _("the table refused this player: too many connections; try again in a moment"),
        std::string("quindora: ") + Printf(_("cannot open %s: no display. Quindora is played in a window on a graphical "
                                              "desktop and needs one (is DISPLAY or WAYLAND_DISPLAY set?)"),
                                            _("the game's window"))}) {
    const std::string box = modVBDX::WrapText(modVBDX::BoxSentence(message), columns);
    std::size_t start = 0;
    while (start <= box.size()) {
      const std::size_t end = std::min(box.find('\n', start), box.size());
      EXPECT_LE(utf8::Length(std::string_view(box).substr(start, end - start)), columns) << box;
      start = end + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SixLanguages, LanguagePictures, ::testing::ValuesIn(testing::kLanguages),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace quindora
