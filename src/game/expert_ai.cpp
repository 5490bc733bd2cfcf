// The expert computer level: deals of the unseen cards weighed by the round's plays, then played out.
#include "game/expert_ai.h"

#include <algorithm>
#include <cmath>

#include "rules/card_module.h"

namespace quindora::VELMO_AI {
namespace {

constexpr int kHandsPlayed = 36;

std::uint64_t SplitMix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A uniform number in [0, 1) from the generator.
double Uniform(std::uint64_t& state) { return static_cast<double>(SplitMix(state) >> 11) * 0x1.0p-53; }

bool ChoosesAsTheNormalPlayer(const SeatView& v, int seat) {
  return !v.SeatIsPerson[seat] && v.SeatLevel[seat] == AiLevel::Normal;
}

}  // namespace

ExpertSearch::ExpertSearch(const SeatView& view, std::uint64_t seed, const ExpertBudget& budget)
    : view_(view), strong_(view, seed), budget_(budget), seed_(seed) {
  int next = 0;
  for (int s = 0; s < 4; ++s) {
    if (s == view_.Seat) continue;
    handStart_[s] = next;
    next += view_.HandSizes[s];
  }
  for (int k = 0; k < view_.RoundPlayCount; ++k) {
    const int seat = view_.RoundPlays[k].Seat;
    if (seat >= 0 && seat < 4 && seat != view_.Seat) anyToRead_ = true;
  }
  // The hand's cards still to be played after the seat's own: the length of every play-out.
  const int left = std::max(kHandsPlayed - view_.PlayedCount, 1);
  const int perSample = std::max(PairCount(), 1) * left;
  samples_ = std::clamp(budget_.Work / perSample, budget_.MinSamples, budget_.MaxSamples);
  samplesPerStep_ = std::max(budget_.StepWork / perSample, 1);
}

float ExpertSearch::PlayLikelihood(int seat, const PlayNote& note, std::span<const int> hand, Game& scratch,
                                   CandidateEval& eval) const {
  // The table, the values seen and the seven of coins as they were at the play: all the normal
  // evaluation reads besides the hand.
  scratch.AcesMode = view_.AcesMode;
  scratch.TableCount = note.TableCount;
  scratch.TableCodeCount = note.TableCount;
  for (int i = 0; i < note.TableCount; ++i) scratch.TableCards[i].Code = note.Table[i];
  for (std::size_t v = 0; v < note.ValueSeen.size(); ++v) scratch.ValueSeen[v] = note.ValueSeen[v];
  scratch.WePileCount = note.SevenOfCoinsOut ? 1 : 0;
  scratch.TheyPileCount = 0;
  scratch.WePile[0].Code = Card_Module::kSevenOfCoins;
  // Each card's best score, as the normal player would weigh it from this hand.
  const int n = static_cast<int>(hand.size());
  std::array<float, kMaxHand> best{};
  float top = -1e30f;
  for (int i = 0; i < n; ++i) {
    EvaluateCard(scratch, hand, i, eval);
    ScoreChoices(scratch, hand[i], eval);
    best[i] = -1e30f;
    for (int k = 0; k < eval.ChoiceCount; ++k) best[i] = std::max(best[i], eval.Choices[k].Score);
    top = std::max(top, best[i]);
  }
  const float played = best[n - 1];  // the played card is the hand's last
  if (ChoosesAsTheNormalPlayer(view_, seat)) {
    // Of equal best scores the normal player takes the first in its hand, and the order of a hidden hand
    // is not known: any card of the best score could have been the one.
    return played >= top ? 0.0f : kImpossiblePlay;
  }
  // A seat that looks ahead, or a person: the better a card looks to the one-move evaluation, the likelier
  // it was played; but any card may be.
  float sum = 0;
  for (int i = 0; i < n; ++i) sum += std::exp((best[i] - top) / budget_.Temperature);
  return (played - top) / budget_.Temperature - std::log(sum);
}

float ExpertSearch::LogLikelihood(const std::array<int, kPackSize>& cards, Game& scratch,
                                  CandidateEval& eval) const {
  // Each seat's hand, walked back through the round: before its play k it also held the card it played.
  std::array<std::array<int, kMaxHand>, 4> hands{};
  std::array<int, 4> counts{};
  for (int s = 0; s < 4; ++s) {
    if (s == view_.Seat) continue;
    const int size = std::min(view_.HandSizes[s], kMaxHand);
    for (int k = 0; k < size && handStart_[s] + k < strong_.UnseenCount(); ++k)
      hands[s][counts[s]++] = cards[handStart_[s] + k];
  }
  float log = 0;
  for (int k = view_.RoundPlayCount - 1; k >= 0; --k) {
    const PlayNote& note = view_.RoundPlays[k];
    const int s = note.Seat;
    if (s < 0 || s > 3 || s == view_.Seat || counts[s] >= kMaxHand) continue;
    hands[s][counts[s]++] = note.Code;
    log += PlayLikelihood(s, note, std::span<const int>(hands[s].data(), counts[s]), scratch, eval);
  }
  return log;
}

std::array<int, kPackSize> ExpertSearch::Drawn(int sample, Game& scratch, CandidateEval& eval) const {
  const int candidates = anyToRead_ ? std::max(budget_.Candidates, 1) : 1;
  if (candidates == 1) return strong_.Shuffled(sample);
  std::array<std::array<int, kPackSize>, 16> deals;
  std::array<float, 16> logs{};
  const int n = std::min(candidates, static_cast<int>(deals.size()));
  float top = -1e30f;
  for (int c = 0; c < n; ++c) {
    deals[c] = strong_.Shuffled(sample * n + c);
    logs[c] = LogLikelihood(deals[c], scratch, eval);
    top = std::max(top, logs[c]);
  }
  // The likeliest deal has weight 1, so the weights never all vanish.
  double total = 0;
  std::array<double, 16> weight{};
  for (int c = 0; c < n; ++c) total += weight[c] = std::exp(static_cast<double>(logs[c] - top));
  std::uint64_t state = seed_ ^ (static_cast<std::uint64_t>(sample) * 0x9FB21C651E98DF25ull);
  double pick = Uniform(state) * total;
  for (int c = 0; c < n; ++c) {
    if ((pick -= weight[c]) < 0) return deals[c];
  }
  return deals[n - 1];
}

void ExpertSearch::RunSamples(int from, int to, std::span<float> totals) const {
  PlayoutSpace space;
  Game& scratch = space.Play;  // free until the play-outs start
  for (int sample = from; sample < to; ++sample) {
    const std::array<int, kPackSize> cards = Drawn(sample, scratch, space.Scratch);
    strong_.PlayOuts(cards, totals, space);
  }
}

StrongChoice ChooseExpert(const SeatView& view, std::uint64_t seed, const ExpertBudget& budget) {
  ExpertSearch search(view, seed, budget);
  if (search.PairCount() <= 1) return search.Best({});
  std::array<float, AiThinking::kMaxPairs> totals{};
  search.RunSamples(0, search.Samples(), totals);
  return search.Best(totals);
}

std::uint64_t ExpertSeed(std::uint64_t aiSeed, const SeatView& view) {
  std::uint64_t h = ChoiceSeed(aiSeed, view) ^ 0x6578706572742121ull;
  for (int k = 0; k < view.RoundPlayCount; ++k) h = SplitMix(h) ^ static_cast<std::uint64_t>(view.RoundPlays[k].Code);
  return SplitMix(h);
}

std::optional<int> ExpertStep(Game& g, int seat, const ExpertBudget& budget) {
  const SeatView view = ViewOf(g, seat);
  const std::uint64_t seed = ExpertSeed(g.AiSeed, view);
  const ExpertSearch search(view, seed, budget);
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
    const int to = std::min(search.Samples(), t.SamplesDone + search.SamplesPerStep());
    search.RunSamples(t.SamplesDone, to, t.Total);
    t.SamplesDone = to;
    if (to < search.Samples()) return std::nullopt;
    choice = search.Best(t.Total);
  }
  t.Active = false;
  g.CaptureCount = choice.Capture.Size;
  std::copy_n(choice.Capture.Cards.begin(), choice.Capture.Size, g.CaptureList.begin());
  g.AceTakesAll = choice.Capture.AceTakesAll;
  return choice.Card;
}

}  // namespace quindora::VELMO_AI
