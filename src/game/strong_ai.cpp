// The stronger computer level: determinised playouts of the rest of the hand, played with the game's own
// capture, sweep and scoring code and the normal player's choices for every seat.
#include "game/strong_ai.h"

#include "game/playout.h"

#include <algorithm>

#include "game/game_main.h"
#include "rules/card_module.h"

namespace quindora::VELMO_AI {
namespace {

// A hand that would end the match is worth this many points more (or less) than its score says.
constexpr float kMatchDecided = 6.0f;

constexpr int kHandsPlayed = 36;
constexpr int kCardsPerDeal = 3;

// A number below n from the generator (n is at most 40, so the bias of the modulo does not show).
int Below(std::uint64_t& state, int n) {
  return static_cast<int>(SplitMix(state) % static_cast<std::uint64_t>(n));
}

bool IsWe(int seat) { return seat == 0 || seat == 2; }

GameMain::Side SideOf(int seat) { return IsWe(seat) ? GameMain::Side::We : GameMain::Side::They; }

}  // namespace

namespace Playout {

// The view as a game the rules can run on: the table, piles, counts and scores; the other hands and the
// stock are filled in by each sample.
Game GameOf(const SeatView& v) {
  Game r;
  r.AcesMode = v.AcesMode;
  for (int i = 0; i < v.TableCount; ++i) {
    CardRecord& c = r.TableCards[i];
    c.Code = v.Table[i];
    c.Visible = true;
    c.FaceUp = true;
    c.Slot = -1;  // no table place: the playouts are never drawn
  }
  r.TableCount = v.TableCount;
  r.TableCodeCount = std::min<int>(v.TableCount, static_cast<int>(r.TableCodes.size()));
  for (int i = 0; i < r.TableCodeCount; ++i) r.TableCodes[i] = v.Table[i];
  auto fillPile = [](std::array<CardRecord, 53>& pile, int& pileCount, std::array<int, 53>& codes, int& count,
                     std::span<const int> from) {
    for (int code : from) {
      pile[pileCount].Code = code;
      pile[pileCount++].Visible = true;
      codes[count++] = code;
    }
  };
  fillPile(r.WePile, r.WePileCount, r.WeCodes, r.WeCount, std::span<const int>(v.WeCodes.data(), v.WeCount));
  fillPile(r.TheyPile, r.TheyPileCount, r.TheyCodes, r.TheyCount,
           std::span<const int>(v.TheyCodes.data(), v.TheyCount));
  r.ValueSeen = v.ValueSeen;
  r.PlayedCount = v.PlayedCount;
  r.LastCapturer = v.LastCapturer;
  r.WeScore.Sweeps = v.WeSweeps;
  r.TheyScore.Sweeps = v.TheySweeps;
  r.MatchWe = v.MatchWe;
  r.MatchThey = v.MatchThey;
  r.TargetScore = v.TargetScore;
  std::copy_n(v.Hand.begin(), v.HandCount, r.HandCodes[v.Seat].begin());
  r.HandCount[v.Seat] = v.HandCount;
  r.DeckPos = kPackSize - v.StockCount;
  r.CurrentSeat = v.Seat;
  r.GameState = GameMain::Phase::NormalPlay;
  return r;
}

// The normal player's choice for a seat of a playout, worked out in `scratch`; the capture is left in
// CaptureList.
int NormalChoice(Game& r, int seat, CandidateEval& scratch) {
  return Decide(r, std::span<const int>(r.HandCodes[seat].data(), std::max(r.HandCount[seat], 0)), scratch);
}

// A play-out's capture leaves the table as the phase machine's does. Of the scoring that follows every
// capture only the sweep is counted at once; nothing in a play-out reads the points before its end, so
// they are worked out once there, from the same piles and sweeps (`captured` says that there are any).
void ClearCapture(Game& r, bool& captured) {
  GameMain::RemoveTakenFromTable(r);
  Card_Module::CountSweeps(r);
  captured = true;
}

void DealRound(Game& r) {
  for (int seat = 0; seat < 4; ++seat) {
    for (int k = 0; k < kCardsPerDeal && r.DeckPos < kPackSize; ++k) {
      r.HandCodes[seat][r.HandCount[seat]++] = r.DeckOrder[r.DeckPos++];
    }
  }
}

// One card of a playout, settled at once as the phase machine settles it over its flights: the turn
// starts, the card is laid on the table, the capture in CaptureList is concluded, the taken cards go to
// the side's pile and the hand is scored; then the next deal or the remainders.
void PlayTurn(Game& r, int seat, int handIndex, bool& captured) {
  Card_Module::StartTurn(r);
  auto& hand = r.HandCodes[seat];
  CardRecord card;
  card.Code = hand[handIndex];
  card.Slot = -1;
  card.FaceUp = true;
  std::copy(hand.begin() + handIndex + 1, hand.begin() + r.HandCount[seat], hand.begin() + handIndex);
  --r.HandCount[seat];
  ++r.PlayedCount;
  GameMain::AppendToTable(r, card);
  r.CaptureSize = 0;
  // Seat 0's capture is judged as the user's selection; a playout's seat 0 plays as a computer seat of the
  // same side, and the side is all that the judgement and the remainders look at.
  r.CurrentSeat = seat == 0 ? 2 : seat;
  Card_Module::CheckCapture(r);
  r.CurrentSeat = seat;
  if (r.CaptureSize > 0) {
    GameMain::CaptureToPile(r, SideOf(seat));
    ClearCapture(r, captured);
  }
  if (r.PlayedCount == 12 || r.PlayedCount == 24) {
    DealRound(r);
  } else if (r.PlayedCount == kHandsPlayed) {
    GameMain::MarkAllTaken(r);
    GameMain::CaptureToPile(r, SideOf(r.LastCapturer));
    ClearCapture(r, captured);
  }
}

void SetCapture(Game& r, const CaptureChoice& c) {
  r.CaptureCount = c.Size;
  std::copy_n(c.Cards.begin(), c.Size, r.CaptureList.begin());
  r.AceTakesAll = c.AceTakesAll;
}

// The hand's end for the deciding seat: its side's points less the other side's, and a bonus or a
// penalty when the hand ends the match.
float Result(const Game& r, const SeatView& v) {
  const bool we = IsWe(v.Seat);
  const int mine = we ? r.WeScore.Total : r.TheyScore.Total;
  const int theirs = we ? r.TheyScore.Total : r.WeScore.Total;
  float result = static_cast<float>(mine - theirs);
  const int matchMine = (we ? v.MatchWe : v.MatchThey) + mine;
  const int matchTheirs = (we ? v.MatchThey : v.MatchWe) + theirs;
  if (matchMine > v.TargetScore && matchTheirs < matchMine) {
    result += kMatchDecided;
  } else if (matchTheirs > v.TargetScore && matchMine < matchTheirs) {
    result -= kMatchDecided;
  }
  return result;
}

}  // namespace Playout

namespace {

void Mix(std::uint64_t& h, std::uint64_t value) { h ^= value + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); }

}  // namespace

using namespace Playout;

SeatView ViewOf(const Game& g, int seat) {
  SeatView v;
  v.Seat = std::clamp(seat, 0, 3);
  v.AcesMode = g.AcesMode;
  v.HandCount = std::clamp(g.HandCount[v.Seat], 0, kMaxHand);
  std::copy_n(g.HandCodes[v.Seat].begin(), v.HandCount, v.Hand.begin());
  for (int s = 0; s < 4; ++s) v.HandSizes[s] = std::clamp(g.HandCount[s], 0, kMaxHand);
  v.StockCount = std::clamp(kPackSize - g.DeckPos, 0, kPackSize);
  v.TableCount = std::clamp(g.TableCount, 0, static_cast<int>(v.Table.size()));
  for (int i = 0; i < v.TableCount; ++i) v.Table[i] = g.TableCards[i].Code;
  v.WeCount = std::clamp(g.WeCount, 0, kPackSize);
  std::copy_n(g.WeCodes.begin(), v.WeCount, v.WeCodes.begin());
  v.TheyCount = std::clamp(g.TheyCount, 0, kPackSize);
  std::copy_n(g.TheyCodes.begin(), v.TheyCount, v.TheyCodes.begin());
  v.ValueSeen = g.ValueSeen;
  v.PlayedCount = g.PlayedCount;
  v.LastCapturer = g.LastCapturer;
  v.WeSweeps = g.WeScore.Sweeps;
  v.TheySweeps = g.TheyScore.Sweeps;
  v.MatchWe = g.MatchWe;
  v.MatchThey = g.MatchThey;
  v.TargetScore = g.TargetScore;
  v.RoundPlayCount = std::clamp(g.PlayedCount, 0, kHandsPlayed) % kPlaysPerRound;
  v.RoundPlays = g.RoundPlays;
  // Notes of earlier rounds say nothing of the hands now, and are left out of the view.
  for (int k = v.RoundPlayCount; k < kPlaysPerRound; ++k) v.RoundPlays[k] = PlayNote{};
  for (int s = 0; s < 4; ++s) {
    v.SeatLevel[s] = LevelOf(g, s);
    v.SeatIsPerson[s] = g.SeatIsPerson[s];
  }
  return v;
}

std::uint64_t AiSeedForRun(std::uint64_t runSeed) {
  std::uint64_t state = runSeed ^ 0xA5A5F00DCAFEull;
  return SplitMix(state);
}

std::uint64_t ChoiceSeed(std::uint64_t aiSeed, const SeatView& v) {
  std::uint64_t h = aiSeed;
  Mix(h, static_cast<std::uint64_t>(v.Seat));
  Mix(h, v.AcesMode ? 1 : 0);
  for (int i = 0; i < v.HandCount; ++i) Mix(h, static_cast<std::uint64_t>(v.Hand[i]));
  for (int size : v.HandSizes) Mix(h, static_cast<std::uint64_t>(size));
  Mix(h, static_cast<std::uint64_t>(v.StockCount));
  for (int i = 0; i < v.TableCount; ++i) Mix(h, static_cast<std::uint64_t>(v.Table[i]) + 100);
  for (int i = 0; i < v.WeCount; ++i) Mix(h, static_cast<std::uint64_t>(v.WeCodes[i]) + 200);
  for (int i = 0; i < v.TheyCount; ++i) Mix(h, static_cast<std::uint64_t>(v.TheyCodes[i]) + 300);
  Mix(h, static_cast<std::uint64_t>(v.PlayedCount));
  Mix(h, static_cast<std::uint64_t>(v.MatchWe) << 16 | static_cast<std::uint64_t>(v.MatchThey));
  return SplitMix(h);
}

StrongSearch::StrongSearch(const SeatView& view, std::uint64_t seed)
    : view_(view), seed_(seed), base_(GameOf(view)) {
  const std::span<const int> hand(view_.Hand.data(), view_.HandCount);
  CandidateEval c;
  for (int i = 0; i < view_.HandCount; ++i) {
    EvaluateCard(base_, hand, i, c);
    for (int k = 0; k < c.ChoiceCount && pairCount_ < AiThinking::kMaxPairs; ++k) {
      pairs_[pairCount_].Card = i;
      pairs_[pairCount_].Capture = c.Choices[k];
      ++pairCount_;
    }
  }
  // The cards the seat has not seen: they are in the other hands or in the stock.
  std::array<bool, 52> seen{};
  auto see = [&](std::span<const int> codes) {
    for (int code : codes) {
      if (code >= 0 && code < 52) seen[code] = true;
    }
  };
  see(hand);
  see(std::span<const int>(view_.Table.data(), view_.TableCount));
  see(std::span<const int>(view_.WeCodes.data(), view_.WeCount));
  see(std::span<const int>(view_.TheyCodes.data(), view_.TheyCount));
  for (int code = 0; code < 52; ++code) {
    if (Card_Module::InPack(code) && !seen[code]) unseen_[unseenCount_++] = code;
  }
}

std::array<int, kPackSize> StrongSearch::Shuffled(int sample) const {
  std::uint64_t state = seed_ ^ (static_cast<std::uint64_t>(sample) * 0xD1B54A32D192ED03ull);
  std::array<int, kPackSize> cards = unseen_;
  for (int i = unseenCount_ - 1; i > 0; --i) std::swap(cards[i], cards[Below(state, i + 1)]);
  return cards;
}

void StrongSearch::Deal(Game& r, const std::array<int, kPackSize>& cards) const {
  int next = 0;
  for (int s = 0; s < 4; ++s) {
    if (s == view_.Seat) continue;
    for (int k = 0; k < view_.HandSizes[s] && next < unseenCount_; ++k)
      r.HandCodes[s][r.HandCount[s]++] = cards[next++];
  }
  for (int pos = r.DeckPos; pos < kPackSize; ++pos)
    r.DeckOrder[pos] = next < unseenCount_ ? cards[next++] : kNoCard;
}

void StrongSearch::PlayOuts(const std::array<int, kPackSize>& cards, std::span<float> totals, PlayoutSpace& space,
                            float weight) const {
  // The deal is kept as its order of cards, and laid into each play-out's fresh game: cheaper than
  // keeping a whole dealt game to copy.
  CandidateEval& scratch = space.Scratch;
  Game& r = space.Play;
  for (int p = 0; p < pairCount_; ++p) {
    r = base_;
    Deal(r, cards);
    bool captured = false;
    SetCapture(r, pairs_[p].Capture);
    PlayTurn(r, view_.Seat, pairs_[p].Card, captured);
    int seat = view_.Seat;
    while (r.PlayedCount < kHandsPlayed) {
      seat = (seat + 1) % 4;
      if (r.HandCount[seat] <= 0) break;  // an inconsistent position: score what there is
      PlayTurn(r, seat, NormalChoice(r, seat, scratch), captured);
    }
    if (captured) Card_Module::ScorePiles(r);
    totals[p] += weight * Result(r, view_);
  }
}

void StrongSearch::RunSamples(int from, int to, std::span<float> totals) const {
  PlayoutSpace space;
  for (int sample = from; sample < to; ++sample) PlayOuts(Shuffled(sample), totals, space);
}

StrongChoice StrongSearch::Best(std::span<const float> totals) const {
  int best = 0;
  for (int p = 1; p < pairCount_; ++p) {
    if (totals[p] > totals[best]) best = p;
  }
  return pairCount_ > 0 ? pairs_[best] : StrongChoice{};
}

StrongChoice ChooseStrong(const SeatView& view, std::uint64_t seed, const StrongBudget& budget) {
  StrongSearch search(view, seed);
  if (search.PairCount() <= 1) return search.Best({});
  std::array<float, AiThinking::kMaxPairs> totals{};
  search.RunSamples(0, budget.Samples, totals);
  return search.Best(totals);
}

std::optional<int> StrongStep(Game& g, int seat, const StrongBudget& budget) {
  const SeatView view = ViewOf(g, seat);
  const std::uint64_t seed = ChoiceSeed(g.AiSeed, view);
  const StrongSearch search(view, seed);
  AiThinking& t = g.Thinking;
  StrongChoice choice;
  if (search.PairCount() <= 1) {
    choice = search.Best({});  // nothing to weigh
  } else {
    if (!t.Active || t.Seat != seat || t.Seed != seed) {
      t = AiThinking{};
      t.Active = true;
      t.Seat = seat;
      t.Seed = seed;
    }
    const int to = std::min(budget.Samples, t.SamplesDone + std::max(budget.SamplesPerStep, 1));
    search.RunSamples(t.SamplesDone, to, t.Total);
    t.SamplesDone = to;
    if (to < budget.Samples) return std::nullopt;
    choice = search.Best(t.Total);
  }
  t.Active = false;
  SetCapture(g, choice.Capture);
  return choice.Card;
}

}  // namespace quindora::VELMO_AI
