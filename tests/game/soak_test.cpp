// Many seeded hands played to the end, with every pack card checked in exactly one place at every frame.
#include <sstream>

#include "engine_fixture.h"
#include "game/seat0_players.h"
#include "game/simulator.h"

namespace quindora::testing {
namespace {

struct SoakCase {
  const char* name;
  bool acesMode;
  bool slow;
  bool randomSeat0;
  int hands;
};

void PrintTo(const SoakCase& c, std::ostream* os) { *os << c.name; }

class SoakTest : public EngineTest, public ::testing::WithParamInterface<SoakCase> {};

// A hand takes a few thousand frames; random clicking needs longer to settle its captures.
constexpr int kFramesPerHandLimit = 400000;

TEST_P(SoakTest, EveryHandEndsAndNoCardIsLostOrDoubled) {
  const SoakCase& c = GetParam();
  NewGame(c.slow, c.acesMode, 1000 + c.hands);
  GM::ComputerSeat0 computer;
  GM::RandomSeat0 clicker(77);
  for (int hand = 0; hand < c.hands; ++hand) {
    int frames = 0;
    while (!InPhase(GM::Phase::EndOfMatch)) {
      GM::InputSnapshot in;
      if (c.randomSeat0) {
        clicker.Act(in);
      } else {
        computer.Act(g, in);
      }
      Frame(in);
      if (InPhase(GM::Phase::Paused)) s.Now = std::max(s.Now, g.PauseStart + g.PauseLength + 1);
      const std::string fault = PackFault(g);
      ASSERT_EQ(fault, "") << "hand " << hand << " frame " << frames << " in " << g.GameState;
      ASSERT_LT(++frames, kFramesPerHandLimit) << "hand " << hand << " stuck in " << g.GameState;
    }
    EXPECT_EQ(g.PlayedCount, 36);
    EXPECT_EQ(g.WeCount + g.TheyCount, kPackSize);
    EXPECT_EQ(g.TableCount, 0);
    Frame(Click(GM::kLeftButton, 400, 300));
    ASSERT_TRUE(InPhase(GM::Phase::DealingCards));
  }
}

INSTANTIATE_TEST_SUITE_P(Seats, SoakTest,
                         ::testing::Values(SoakCase{"ComputerQuindora", true, false, false, 200},
                                           SoakCase{"ComputerVelmo", false, false, false, 200},
                                           SoakCase{"ComputerSlow", true, true, false, 30},
                                           SoakCase{"RandomQuindora", true, false, true, 60},
                                           SoakCase{"RandomVelmo", false, false, true, 60}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The simulator's output ----

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

bool StartsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

TEST(Simulator, WritesOneLinePerPlayAndHandThenASummary) {
  SimOptions options;
  options.hands = 3;
  options.seed = 42;
  options.logPlays = true;
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(RunSimulation(options, out, err), 0) << err.str();
  EXPECT_EQ(err.str(), "");
  const auto lines = Lines(out.str());
  int plays = 0;
  int hands = 0;
  int remainders = 0;
  int expectedN = 1;
  for (const auto& line : lines) {
    if (StartsWith(line, "{\"type\":\"play\"")) {
      EXPECT_NE(line.find(",\"n\":" + std::to_string(expectedN) + ","), std::string::npos) << line;
      expectedN = expectedN % 36 + 1;
      ++plays;
    } else if (StartsWith(line, "{\"type\":\"remainders\"")) {
      ++remainders;
    } else if (StartsWith(line, "{\"type\":\"hand\"")) {
      ++hands;
      EXPECT_NE(line.find("\"hand\":" + std::to_string(hands) + ",\"mode\":\"quindora\""), std::string::npos)
          << line;
      EXPECT_NE(line.find("\"we\":{\"cards\":"), std::string::npos);
      EXPECT_NE(line.find("\"match\":{\"we\":"), std::string::npos);
    }
  }
  EXPECT_EQ(plays, 3 * 36);
  EXPECT_EQ(remainders, 3);
  EXPECT_EQ(hands, 3);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(StartsWith(lines.back(), "{\"type\":\"summary\",\"hands\":3,\"frames\":")) << lines.back();
}

TEST(Simulator, SameSeedSameHands) {
  auto run = [](bool random, AiLevel level = AiLevel::Normal) {
    SimOptions options;
    options.hands = 4;
    options.seed = 9;
    options.acesMode = false;
    options.seat0Random = random;
    options.logPlays = true;
    options.we = level;
    options.they = level;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunSimulation(options, out, err), 0);
    auto lines = Lines(out.str());
    lines.pop_back();  // the summary carries the time taken
    return lines;
  };
  EXPECT_EQ(run(false), run(false));
  const auto random = run(true);
  EXPECT_EQ(random, run(true));
  ASSERT_FALSE(random.empty());
  EXPECT_NE(random.back().find("\"mode\":\"velmo\""), std::string::npos);
  const auto strong = run(false, AiLevel::Strong);
  EXPECT_EQ(strong, run(false, AiLevel::Strong));
  EXPECT_NE(strong, run(false)) << "the stronger players played exactly as the normal ones";
}

// The value of a whole number field of a JSON line ("name":12), -1 when missing.
int Field(const std::string& line, const std::string& name) {
  const auto at = line.find("\"" + name + "\":");
  return at == std::string::npos ? -1 : std::stoi(line.substr(at + name.size() + 3));
}

TEST(Simulator, PlaysWholeMatchesAndSumsUpWhatEachSideWon) {
  SimOptions options;
  options.matches = 2;
  options.seed = 5;
  options.we = AiLevel::Strong;
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(RunSimulation(options, out, err), 0) << err.str();
  const auto lines = Lines(out.str());
  int hands = 0, weHands = 0, theyHands = 0, weMatches = 0, theyMatches = 0;
  for (const auto& line : lines) {
    if (!StartsWith(line, "{\"type\":\"hand\"")) continue;
    ++hands;
    const auto we = line.find("\"we\":{");
    const auto they = line.find("\"they\":{");
    const int wePoints = Field(line.substr(we, they - we), "points");
    const int theyPoints = Field(line.substr(they), "points");
    weHands += wePoints > theyPoints;
    theyHands += theyPoints > wePoints;
    weMatches += line.find("\"result\":\"We Won!\"") != std::string::npos;
    theyMatches += line.find("\"result\":\"We lost!\"") != std::string::npos;
  }
  ASSERT_FALSE(lines.empty());
  const std::string& summary = lines.back();
  ASSERT_TRUE(StartsWith(summary, "{\"type\":\"summary\",\"hands\":")) << summary;
  EXPECT_EQ(weMatches + theyMatches, 2) << "the run stops at the end of the second match";
  EXPECT_NE(lines[lines.size() - 2].find("\"result\":\"We"), std::string::npos)
      << "the last hand ends a match";
  EXPECT_EQ(Field(summary, "hands"), hands);
  EXPECT_EQ(Field(summary, "matches"), 2);
  EXPECT_EQ(Field(summary, "we_matches"), weMatches);
  EXPECT_EQ(Field(summary, "they_matches"), theyMatches);
  EXPECT_EQ(Field(summary, "we_hands"), weHands);
  EXPECT_EQ(Field(summary, "they_hands"), theyHands);
  EXPECT_NE(summary.find("\"we\":\"strong\",\"they\":\"normal\""), std::string::npos) << summary;
  EXPECT_NE(summary.find("\"we_match_share_95\":["), std::string::npos) << summary;
}

TEST(Simulator, AMatchShareComesWithItsInterval) {
  // Three hands rarely end a match: with none decided the share is 0 and the interval the whole range.
  SimOptions options;
  options.hands = 1;
  options.seed = 5;
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(RunSimulation(options, out, err), 0);
  const auto summary = Lines(out.str()).back();
  EXPECT_NE(summary.find("\"matches\":0,\"we_matches\":0,\"they_matches\":0,\"we_match_share\":0,"
                         "\"we_match_share_95\":[0,1]}"),
            std::string::npos)
      << summary;
}

TEST(Simulator, AHandWithoutHandsIsRefused) {
  SimOptions options;
  options.hands = 0;
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunSimulation(options, out, err), 2);
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(err.str().find("at least 1"), std::string::npos);
}

TEST(Simulator, AStuckHandIsReportedInsteadOfHanging) {
  std::ostringstream out;
  std::ostringstream err;
  SimServices services(3, err);
  Game g;
  ComputeTableLayout(g.Layout, "Royal", "800x600", false);
  GM::StartHand(g, services);
  g.GameState = "WAITING FOR NOTHING";  // a phase no step leaves
  SimOptions options;
  options.hands = 1;
  EXPECT_EQ(PlayHands(g, services, options, out, err, 1000), 1);
  EXPECT_NE(err.str().find("no progress for 1000 frames in \"WAITING FOR NOTHING\""), std::string::npos)
      << err.str();
  EXPECT_EQ(out.str().find("summary"), std::string::npos);
}

}  // namespace
}  // namespace quindora::testing
