// Every language's texts fit the places where the table draws them: counted in glyphs of the game's
// fixed-width fonts (17 pixels apart), against the room each place has on the 800 x 600 table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "i18n/i18n.h"
#include "language_helpers.h"
#include "render/play_aids.h"
#include "render/table_renderer.h"

namespace quindora {
namespace {

constexpr int kAdvance = 17;

// One text at one place: what it says, and how many glyphs the place has room for.
struct Placed {
  std::string where;
  std::string text;
  std::size_t room;
};

PlayerAids Aids(GuideStatus status, bool keys, int sum = 0, int value = 0, int single = 0) {
  PlayerAids aids;
  aids.Status = status;
  aids.FocusShown = keys;
  aids.StatusSum = sum;
  aids.StatusValue = value;
  aids.SingleToTake = single;
  return aids;
}

std::vector<Placed> TableTexts() {
  // The status line: one row centred between the lower hands (x 214 to 610).
  constexpr std::size_t kStatus = (610 - 214) / kAdvance;
  // The credit line and the advice in its place start at x 5 and end before the sound-off mark (x 454),
  // which ends before the clock's seat's hand (x 610).
  constexpr std::size_t kBottomLeft = (454 - 5) / kAdvance;
  constexpr std::size_t kSoundOff = (610 - 454) / kAdvance;
  std::vector<Placed> texts = {
      {"status, paused", _("PAUSED"), kStatus},
      {"credit line", _(kCreditLine.data()), kBottomLeft},
      {"sound-off mark", _("Sound off"), kSoundOff},
      // The match score's side names stand at the right edge, moved left when longer than four letters.
      {"match score", C_("match score", "WE"), 5},
      {"match score", C_("match score", "THEY"), 5},
      {"page of keys, title", _("KEYS"), 800 / kAdvance},
      {"page of keys, footer", _("Any key or click goes back to the game"), 800 / kAdvance},
      // The score sheet: six characters of a row's name before its numbers, the heads over the columns.
      {"score sheet", _("Cards:"), 6},
      {"score sheet", _("Coins:"), 6},
      {"score sheet", _("7coin:"), 6},
      {"score sheet", _("Prime:"), 6},
      {"score sheet", _("Velmo:"), 6},
      {"score sheet", C_("score sheet", "We"), 4},
      {"score sheet", C_("score sheet", "They"), 5},
      {"score sheet, result", _("We Won!"), 16},
      {"score sheet, result", _("We lost!"), 16},
  };
  for (const bool keys : {false, true}) {
    for (const PlayerAids& aids :
         {Aids(GuideStatus::YourTurn, keys), Aids(GuideStatus::NoCapture, keys),
          Aids(GuideStatus::ChooseCards, keys, 10, 10), Aids(GuideStatus::AceTakesTable, keys),
          Aids(GuideStatus::SingleMustGo, keys, 7, 7, 7), Aids(GuideStatus::SumTooHigh, keys, 19, 10)}) {
      texts.push_back({"status line", GuideStatusText(aids), kStatus});
      const std::string advice = GuideAdviceText(aids);
      if (!advice.empty()) texts.push_back({"advice", advice, kBottomLeft});
    }
  }
  // The page of keys: each meaning from the second column to the right edge, less a margin.
  const int meanings = KeysPageMeaningsLeft();
  for (const auto& [key, meaning] : KeysPageRows()) {
    texts.push_back({"page of keys, " + key, meaning, static_cast<std::size_t>((800 - 5 - meanings) / kAdvance)});
  }
  return texts;
}

class LanguageFit : public ::testing::TestWithParam<const char*> {};

TEST_P(LanguageFit, EveryTableTextFitsItsPlace) {
  const testing::Language language(GetParam());
  ASSERT_STRNE(_("Your turn"), "Your turn") << "no catalogue for " << GetParam() << " in the build tree";
  for (const Placed& p : TableTexts()) {
    EXPECT_LE(CharacterCount(p.text), p.room) << p.where << ": \"" << p.text << "\"";
  }
}

INSTANTIATE_TEST_SUITE_P(SixLanguages, LanguageFit, ::testing::ValuesIn(testing::kLanguages),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The English texts are the measure every place was made for: they fit as they are.
TEST(LanguageFitEnglish, EveryTableTextFitsItsPlace) {
  for (const Placed& p : TableTexts()) {
    EXPECT_LE(CharacterCount(p.text), p.room) << p.where << ": \"" << p.text << "\"";
  }
}

}  // namespace
}  // namespace quindora
