// The headless simulator: frames without drawing, a virtual clock, and JSON lines of what happened.
#include "game/simulator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "game/frame_logic.h"
#include "game/game_main.h"
#include "game/play_log.h"
#include "game/seat0_players.h"
#include "game/strong_ai.h"
#include "i18n/i18n.h"
#include "rules/card_module.h"
#include "rules/services.h"
#include "rules/table_layout.h"

namespace quindora {
namespace {

using namespace GameMain;

constexpr std::uint64_t kFrameMillis = 16;

const char* LevelName(AiLevel level) {
  switch (level) {
    case AiLevel::Strong:
      return "strong";
    case AiLevel::Expert:
      return "expert";
    case AiLevel::Normal:
      break;
  }
  return "normal";
}

// The share of matches WE won, with its 95% interval (Wilson's score interval, sound near 0 and 1 too).
void WriteShare(std::ostream& out, int won, int of) {
  const double n = of;
  const double p = of > 0 ? won / n : 0.0;
  double low = 0;
  double high = 1;
  if (of > 0) {
    constexpr double z = 1.959963984540054;
    const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
    const double half = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / (1 + z * z / n);
    low = std::max(0.0, centre - half);
    high = std::min(1.0, centre + half);
  }
  out << ",\"we_match_share\":" << p << ",\"we_match_share_95\":[" << low << ',' << high << ']';
}

// What a stuck hand would stop changing.
struct Progress {
  std::string state;
  int played = -1, dealt = -1, deckPos = -1, table = -1, piles = -1;
  bool captureReady = false;

  bool Update(const Game& g) {
    const int pileCards = g.WeCount + g.TheyCount;
    if (g.GameState == state && g.PlayedCount == played && g.DealtCount == dealt && g.DeckPos == deckPos &&
        g.TableCount == table && pileCards == piles && g.CaptureReady == captureReady) {
      return false;
    }
    if (g.GameState != state) state = g.GameState;
    played = g.PlayedCount;
    dealt = g.DealtCount;
    deckPos = g.DeckPos;
    table = g.TableCount;
    piles = pileCards;
    captureReady = g.CaptureReady;
    return true;
  }
};

}  // namespace

SimServices::SimServices(std::uint64_t seed, std::ostream& err) : Seed(seed), engine_(seed), err_(err) {}

double SimServices::Rnd() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

void SimServices::MessageBox(const std::string& text) { err_ << "quindora: " << text << '\n'; }

void RunTally::HandEnded(const Game& g) {
  ++hands;
  if (g.WeScore.Total > g.TheyScore.Total) ++weHands;
  if (g.TheyScore.Total > g.WeScore.Total) ++theyHands;
  if (!g.MatchOver) return;
  ++matches;
  (g.MatchWe > g.MatchThey ? weMatches : theyMatches) += 1;
}

void RunTally::Add(const RunTally& t) {
  hands += t.hands;
  weHands += t.weHands;
  theyHands += t.theyHands;
  matches += t.matches;
  weMatches += t.weMatches;
  theyMatches += t.theyMatches;
}

void WriteSummary(std::ostream& out, const RunTally& tally, std::uint64_t frames, double seconds, AiLevel we,
                  AiLevel they) {
  const double perSecond = seconds > 0 ? tally.hands / seconds : 0.0;
  out << "{\"type\":\"summary\",\"hands\":" << tally.hands << ",\"frames\":" << frames
      << ",\"seconds\":" << seconds << ",\"hands_per_second\":" << perSecond << ",\"we\":\"" << LevelName(we)
      << "\",\"they\":\"" << LevelName(they) << "\",\"we_hands\":" << tally.weHands
      << ",\"they_hands\":" << tally.theyHands << ",\"matches\":" << tally.matches
      << ",\"we_matches\":" << tally.weMatches << ",\"they_matches\":" << tally.theyMatches;
  WriteShare(out, tally.weMatches, tally.matches);
  out << "}\n";
}

std::uint64_t JumpVirtualClock(Game& g, std::uint64_t& now, std::uint64_t frameMillis) {
  if (g.GameState == GameMain::Phase::Paused && now <= g.PauseStart + g.PauseLength) now = g.PauseStart + g.PauseLength + 1;
  const std::uint64_t quiet = GameMain::SkipQuietFrames(g, 100000);
  now += quiet * frameMillis;
  return quiet;
}

int RunSimulation(const SimOptions& options, std::ostream& out, std::ostream& err) {
  if (options.hands < 1 && options.matches < 1) {
    err << "quindora: " << _("--simulate needs a number of hands of at least 1") << '\n';
    return 2;
  }
  SimServices services(options.seed ? *options.seed : std::random_device{}(), err);
  Game g;
  g.AcesMode = options.acesMode;
  g.SideLevel = {options.we, options.they};
  g.AiSeed = VELMO_AI::AiSeedForRun(services.Seed);
  ComputeTableLayout(g.Layout, "Royal", "800x600", options.slow);
  g.CardHeight = CardHeightFor("Royal");
  Card_Module::InitTargetScore(g);
  StartHand(g, services);
  return PlayHands(g, services, options, out, err, kStallFrames);
}

int PlayHands(Game& g, SimServices& services, const SimOptions& options, std::ostream& out, std::ostream& err,
              std::uint64_t stallFrames) {
  ComputerSeat0 computer;
  RandomSeat0 clicker(services.Seed ^ 0x9E3779B97F4A7C15ull);
  const auto started = std::chrono::steady_clock::now();
  PlayLog log(out, options.logPlays);
  Progress progress;
  std::uint64_t frames = 0;
  std::uint64_t idleFrames = 0;
  int hand = 1;
  int first = g.CurrentSeat;
  RunTally tally;
  log.NewHand(hand);
  g.Headless = true;

  // One snapshot for the whole run: the seat-0 players set only the pointer and the buttons, so those are
  // all that is cleared before each frame (no key is ever pressed here).
  InputSnapshot input;
  for (;;) {
    input.MouseX = 0;
    input.MouseY = 0;
    input.MouseButton = {};
    input.ButtonPressed = {};
    const bool handOver = g.GameState == Phase::EndOfMatch;
    if (handOver) {
      input.MouseButton[kLeftButton] = true;  // the click that deals the next hand
      input.ButtonPressed[kLeftButton] = true;
    } else if (options.seat0Random) {
      clicker.Act(input);
    } else {
      computer.Act(g, input);
    }
    RunFrame(g, services, input);
    ++frames;

    if (handOver) {
      ++hand;
      first = g.CurrentSeat;
      log.NewHand(hand);
    }
    log.Observe(g);
    if (g.GameState == Phase::EndOfMatch) {
      log.HandEnded(g);
      log.WriteHand(g, hand, first);
      tally.HandEnded(g);
      if (options.matches > 0 ? tally.matches >= options.matches : hand >= options.hands) break;
    }

    services.now += kFrameMillis;
    if (g.GameState == Phase::Paused && services.now <= g.PauseStart + g.PauseLength) {
      services.now = g.PauseStart + g.PauseLength + 1;
    }
    idleFrames = progress.Update(g) ? 0 : idleFrames + 1;
    if (idleFrames >= stallFrames) {
      err << "quindora: hand " << hand << " made no progress for " << stallFrames << " frames in \""
          << g.GameState << "\" (played " << g.PlayedCount << ", seed " << services.Seed << ")\n";
      return 1;
    }

    // The frames in which only cards fly are covered at once: each of them would change no phase, count or
    // pile (so none is progress, none writes a line) and would end with the clock 16 ms on; the computer
    // seat 0 waits through them and the clicker's clicks reach nothing. The last frame before the stall
    // limit stays a real one.
    const std::uint64_t quiet = SkipQuietFrames(g, stallFrames - 1 - idleFrames);
    frames += quiet;
    idleFrames += quiet;
    services.now += quiet * kFrameMillis;
    if (options.seat0Random) clicker.Skip(quiet);
  }

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  WriteSummary(out, tally, frames, seconds, g.SideLevel[0], g.SideLevel[1]);
  return out ? 0 : 1;
}

}  // namespace quindora
