// The expert computer level: deals of the unseen cards weighed by the round's plays, then searched.
#include "game/expert_ai.h"

#include <algorithm>
#include <cmath>

#include "game/playout.h"
#include "rules/card_module.h"

namespace quindora::VELMO_AI {
namespace {

constexpr int kHandsPlayed = 36;

// A uniform number in [0, 1) from the generator.
double Uniform(std::uint64_t& state) { return static_cast<double>(SplitMix(state) >> 11) * 0x1.0p-53; }

bool SameSide(int a, int b) { return (a % 2) == (b % 2); }

// A move's name in the tree: the card, the table places it takes and whether the ace takes them all. The
// table is the same in every sample that reaches a node, so its places name the same cards.
std::uint64_t MoveKey(int code, const CaptureChoice& c) {
  std::uint64_t key = static_cast<std::uint64_t>(code & 63);
  for (int i = 0; i < c.Size; ++i) key |= 1ull << (6 + std::clamp<int>(c.Cards[i], 0, 55));
  if (c.AceTakesAll) key |= 1ull << 63;
  return key;
}

// The moves of a seat in a play-out's game, with the normal player's score of each.
struct Move {
  std::uint64_t Key = 0;
  int HandIndex = 0;
  float Score = 0;
  CaptureChoice Choice;
};

int ListMoves(const Game& r, int seat, CandidateEval& eval, std::array<Move, AiThinking::kMaxPairs>& moves) {
  const int n = std::clamp(r.HandCount[seat], 0, kMaxHand);
  const std::span<const int> hand(r.HandCodes[seat].data(), n);
  int count = 0;
  for (int i = 0; i < n; ++i) {
    EvaluateCard(r, hand, i, eval);
    ScoreChoices(r, hand[i], eval);
    for (int k = 0; k < eval.ChoiceCount && count < static_cast<int>(moves.size()); ++k) {
      Move& m = moves[count++];
      m.Key = MoveKey(hand[i], eval.Choices[k]);
      m.HandIndex = i;
      m.Score = eval.Choices[k].Score;
      m.Choice = eval.Choices[k];
    }
  }
  return count;
}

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
  int otherPlays = 0;  // plays of this round by other seats: what the likelihood of a deal reads
  for (int k = 0; k < view_.RoundPlayCount; ++k) {
    const int seat = view_.RoundPlays[k].Seat;
    if (seat >= 0 && seat < 4 && seat != view_.Seat) ++otherPlays;
  }
  anyToRead_ = otherPlays > 0;
  // The work of a sample, in cards weighed by the normal evaluation: each card still to be played in a
  // play-out (one play-out per sample in the tree, one per pair without it), and each other seat's play
  // of the round for each deal drawn.
  const int left = std::max(kHandsPlayed - view_.PlayedCount, 1);
  const int playouts = budget_.Tree ? left : std::max(PairCount(), 1) * left;
  // A card weighed against a long table costs more: its sums of three and four table cards are tried.
  const int m = view_.TableCount;
  const int perCard = 1 + m * (m - 1) * (m - 2) / 240;
  const int perSample =
      perCard * (playouts + (anyToRead_ ? std::max(budget_.Candidates, 1) * otherPlays : 0));
  samples_ = std::clamp(budget_.Work / perSample, budget_.MinSamples,
                        budget_.Tree ? budget_.MaxTreeSamples : budget_.MaxSamples);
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

bool ExpertSearch::FollowsNormalPlay(int seat) const {
  return seat != view_.Seat && view_.SeatLevel[seat] == AiLevel::Normal && !view_.SeatIsPerson[seat];
}

void ExpertSearch::GrowTree(int from, int to, std::vector<SearchNode>& tree) const {
  using namespace Playout;
  if (tree.empty()) tree.push_back(SearchNode{});
  PlayoutSpace space;
  Game& r = space.Play;
  std::array<Move, AiThinking::kMaxPairs> moves;
  std::array<int, kHandsPlayed + 1> path{};
  for (int sample = from; sample < to; ++sample) {
    const std::array<int, kPackSize> cards = Drawn(sample, r, space.Scratch);
    r = strong_.Base();
    strong_.Deal(r, cards);
    bool captured = false;
    int depth = 0;
    int node = 0;
    int seat = view_.Seat;
    bool inTree = true;
    while (r.PlayedCount < kHandsPlayed && r.HandCount[seat] > 0) {
      // A normal computer seat's choice is a known function of its hand, which this sample's deal gives:
      // it is played as that seat would play it, not searched over as if the seat looked for its best.
      if (!inTree || FollowsNormalPlay(seat)) {
        PlayTurn(r, seat, NormalChoice(r, seat, space.Scratch), captured);
        seat = (seat + 1) % 4;
        continue;
      }
      const int count = ListMoves(r, seat, space.Scratch, moves);
      // Each move this sample allows: the child that made it before, or the likeliest move not yet tried.
      int chosen = -1;
      int untried = -1;
      double bestValue = -1e30;
      for (int m = 0; m < count; ++m) {
        int child = tree[node].FirstChild;
        while (child >= 0 && tree[child].Move != moves[m].Key) child = tree[child].NextSibling;
        if (child < 0) {
          if (untried < 0 || moves[m].Score > moves[untried].Score) untried = m;
          continue;
        }
        SearchNode& c = tree[child];
        ++c.Available;
        // The mean for the mover's side, and a bonus for moves tried seldom while they could be made.
        const double tries = std::log(static_cast<double>(std::max(c.Available, 1)));
        const double value = c.Total / c.Visits + budget_.Explore * std::sqrt(tries / c.Visits);
        if (value > bestValue) {
          bestValue = value;
          chosen = child;
        }
      }
      int moveIndex = -1;
      if (untried >= 0) {
        SearchNode added;
        added.Move = moves[untried].Key;
        added.Seat = static_cast<std::int8_t>(seat);
        added.Available = 1;
        added.NextSibling = tree[node].FirstChild;
        tree.push_back(added);
        chosen = static_cast<int>(tree.size()) - 1;
        tree[node].FirstChild = chosen;
        moveIndex = untried;
        inTree = false;  // one new move per sample; the rest is played out
      } else {
        for (int m = 0; m < count; ++m) {
          if (moves[m].Key == tree[chosen].Move) moveIndex = m;
        }
      }
      if (moveIndex < 0) break;
      path[depth++] = chosen;
      node = chosen;
      SetCapture(r, moves[moveIndex].Choice);
      PlayTurn(r, seat, moves[moveIndex].HandIndex, captured);
      seat = (seat + 1) % 4;
    }
    if (captured) Card_Module::ScorePiles(r);
    const float result = Result(r, view_);
    ++tree[0].Visits;
    for (int d = 0; d < depth; ++d) {
      SearchNode& n = tree[path[d]];
      ++n.Visits;
      n.Total += SameSide(n.Seat, view_.Seat) ? result : -result;
    }
  }
}

StrongChoice ExpertSearch::BestOfTree(const std::vector<SearchNode>& tree) const {
  int best = -1;
  if (!tree.empty()) {
    for (int child = tree[0].FirstChild; child >= 0; child = tree[child].NextSibling) {
      if (best < 0 || tree[child].Visits > tree[best].Visits ||
          (tree[child].Visits == tree[best].Visits && tree[child].Total > tree[best].Total))
        best = child;
    }
  }
  for (int p = 0; best >= 0 && p < PairCount(); ++p) {
    const StrongChoice& pair = strong_.Pair(p);
    if (MoveKey(view_.Hand[pair.Card], pair.Capture) == tree[best].Move) return pair;
  }
  return strong_.Best({});
}

StrongChoice ChooseExpert(const SeatView& view, std::uint64_t seed, const ExpertBudget& budget) {
  ExpertSearch search(view, seed, budget);
  if (search.PairCount() <= 1) return search.Best({});
  if (search.UsesTree()) {
    std::vector<SearchNode> tree;
    search.GrowTree(0, search.Samples(), tree);
    return search.BestOfTree(tree);
  }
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
    if (search.UsesTree()) {
      search.GrowTree(t.SamplesDone, to, t.Tree);
    } else {
      search.RunSamples(t.SamplesDone, to, t.Total);
    }
    t.SamplesDone = to;
    if (to < search.Samples()) return std::nullopt;
    choice = search.UsesTree() ? search.BestOfTree(t.Tree) : search.Best(t.Total);
    t.Tree.clear();
  }
  t.Active = false;
  g.CaptureCount = choice.Capture.Size;
  std::copy_n(choice.Capture.Cards.begin(), choice.Capture.Size, g.CaptureList.begin());
  g.AceTakesAll = choice.Capture.AceTakesAll;
  return choice.Card;
}

}  // namespace quindora::VELMO_AI
