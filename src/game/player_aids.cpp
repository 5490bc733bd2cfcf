// The player's aids: focus moves among the cards, the hint's card sets, and the guides' values.
#include "game/player_aids.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "game/game_main.h"
#include "rules/card_module.h"

namespace quindora::GameMain {
namespace {

constexpr int kHandPlaces = 12;

bool HandPlaceOccupied(const Game& g, int place) {
  return place >= 0 && place < kHandPlaces && g.HandCards[0][place].Visible;
}

int PlayedValue(const Game& g) { return Card_Module::CardValue(g.TableCards[g.TableCount - 1].Code); }

// The user's turn waits for a card, paused or not: the focus and the hand's hint belong to it.
bool UserTurnWaiting(const Game& g) {
  return g.CurrentSeat == 0 && g.HumanAwaited && !g.ClickTaken && g.GameState == Phase::NormalPlay;
}

float CentreX(const CardRecord& c) { return c.X + static_cast<float>(c.Width) / 2; }
float CentreY(const CardRecord& c) { return c.Y + static_cast<float>(c.Height) / 2; }

// The single card of the played card's value that must be taken when the selection adds up to the
// played card with two or more cards; 0 when the selection is not refused for that reason.
int SingleToTake(const Game& g) {
  const Card_Module::SelectionTotals selected = Card_Module::SelectedTotals(g);
  const int value = PlayedValue(g);
  return selected.Count >= 2 && selected.Sum == value && Card_Module::SingleMatchExists(g) ? value : 0;
}

// Whether the candidates other than `skip` hold a set of cards adding up to `target` (at least 1).
bool SumReachable(const Game& g, int skip, int target) {
  std::array<bool, 16> reachable{};  // values are at most 10, so sums beyond the target do not matter
  reachable[0] = true;
  for (int i = 0; i < g.TableCount - 1; ++i) {
    if (i == skip || !IsCaptureCandidate(g, i)) continue;
    const int v = Card_Module::CardValue(g.TableCards[i].Code);
    for (int s = target; s >= v; --s) reachable[s] = reachable[s] || reachable[s - v];
  }
  return target > 0 && target < static_cast<int>(reachable.size()) && reachable[target];
}

// The status line: one state at a time. The states that can hold together come one after the other (the
// turn, then H's answer; the choice, then a refused selection), so the later, more particular one is the
// newest and wins until it ends.
void SettleStatus(Game& g) {
  PlayerAids& a = g.Aids;
  a.StatusSum = 0;
  a.StatusValue = 0;
  if (UserTurnWaiting(g) && !AnyCardMoving(g)) {
    a.Status = a.NoCaptureNoted ? GuideStatus::NoCapture : GuideStatus::YourTurn;
  } else if (CaptureChoiceOpen(g)) {
    a.StatusValue = PlayedValue(g);
    a.StatusSum = Card_Module::SelectedTotals(g).Sum;
    if (g.AcesMode && a.StatusValue == 1) {
      a.Status = GuideStatus::AceTakesTable;
    } else if (a.SingleToTake != 0) {
      a.Status = GuideStatus::SingleMustGo;
    } else if (a.StatusSum > a.StatusValue) {
      a.Status = GuideStatus::SumTooHigh;
    } else {
      a.Status = GuideStatus::ChooseCards;
    }
  } else {
    a.Status = GuideStatus::None;
  }
}

}  // namespace

int StepHandFocus(const Game& g, int place, int step) {
  if (!HandPlaceOccupied(g, place)) return NthHandCard(g, 0);
  for (int p = place + step; p >= 0 && p < kHandPlaces; p += step) {
    if (HandPlaceOccupied(g, p)) return p;
  }
  return place;
}

int NthHandCard(const Game& g, int n) {
  for (int p = 0; p < kHandPlaces; ++p) {
    if (HandPlaceOccupied(g, p) && n-- == 0) return p;
  }
  return -1;
}

std::vector<int> TableScreenOrder(const Game& g) {
  std::vector<int> order;
  for (int i = 0; i < g.TableCount - 1; ++i) {
    if (IsCaptureCandidate(g, i)) order.push_back(i);
  }
  // Top to bottom first; ties kept in table order so that the rows below are always the same.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return g.TableCards[a].Y < g.TableCards[b].Y; });
  // Rows: a card starts a new row when it lies well below the row's first card. The places of one row
  // differ by at most the random spread of a laid card (8 pixels), those of two rows by 39 or more.
  constexpr float kSameRow = 20;
  std::size_t rowStart = 0;
  for (std::size_t k = 1; k <= order.size(); ++k) {
    if (k == order.size() || g.TableCards[order[k]].Y - g.TableCards[order[rowStart]].Y > kSameRow) {
      std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(rowStart),
                       order.begin() + static_cast<std::ptrdiff_t>(k),
                       [&](int a, int b) { return g.TableCards[a].X < g.TableCards[b].X; });
      rowStart = k;
    }
  }
  return order;
}

int StepTableFocus(const Game& g, int index, int step) {
  const std::vector<int> order = TableScreenOrder(g);
  if (order.empty()) return -1;
  const int count = static_cast<int>(order.size());
  const auto at = std::find(order.begin(), order.end(), index);
  if (at == order.end()) return step > 0 ? order.front() : order.back();
  const int position = static_cast<int>(at - order.begin());
  return order[((position + step) % count + count) % count];
}

int TableFocusToward(const Game& g, int index, int dx, int dy) {
  if (!IsCaptureCandidate(g, index)) return StepTableFocus(g, -1, 1);
  const CardRecord& from = g.TableCards[index];
  int best = index;
  float bestScore = 0;
  for (int i = 0; i < g.TableCount - 1; ++i) {
    if (i == index || !IsCaptureCandidate(g, i)) continue;
    const float ddx = CentreX(g.TableCards[i]) - CentreX(from);
    const float ddy = CentreY(g.TableCards[i]) - CentreY(from);
    const float along = static_cast<float>(dx) * ddx + static_cast<float>(dy) * ddy;
    if (along <= 0) continue;
    // A card straight that way is nearer than one as far off to the side.
    const float score = along + 2 * std::abs(static_cast<float>(dy) * ddx + static_cast<float>(dx) * ddy);
    if (best == index || score < bestScore) {
      best = i;
      bestScore = score;
    }
  }
  return best;
}

std::uint16_t HintHandCards(const Game& g) {
  if (g.TableCount >= static_cast<int>(g.TableCards.size())) return 0;
  // The rules judge a play with the played card as the last table entry: try each hand card there.
  auto probe = std::make_unique<Game>(g);
  CardRecord& played = probe->TableCards[probe->TableCount];
  played = CardRecord{};
  played.Visible = true;
  played.FaceUp = true;
  ++probe->TableCount;
  std::uint16_t marks = 0;
  for (int place = 0; place < kHandPlaces; ++place) {
    if (!HandPlaceOccupied(g, place)) continue;
    played.Code = g.HandCards[0][place].Code;
    if (Card_Module::CanCapture(*probe) > 0) marks |= static_cast<std::uint16_t>(1u << place);
  }
  return marks;
}

std::uint64_t HintTableCards(const Game& g) {
  if (g.TableCount < 2) return 0;
  const int value = PlayedValue(g);
  const bool aceTakesAll = g.AcesMode && value == 1;
  const bool single = Card_Module::SingleMatchExists(g);
  std::uint64_t marks = 0;
  for (int i = 0; i < g.TableCount - 1; ++i) {
    if (!IsCaptureCandidate(g, i)) continue;
    const int v = Card_Module::CardValue(g.TableCards[i].Code);
    const bool part = aceTakesAll || (single ? v == value : v < value && SumReachable(g, i, value - v));
    if (part) marks |= std::uint64_t{1} << i;
  }
  return marks;
}

void SettleAids(Game& g) {
  PlayerAids& a = g.Aids;
  if (UserTurnWaiting(g)) {
    if (!HandPlaceOccupied(g, a.FocusHand)) a.FocusHand = NthHandCard(g, 0);
  } else {
    a.FocusHand = -1;
    a.HintHand = 0;
    a.NoCaptureNoted = false;
  }
  if (CaptureChoiceOpen(g)) {
    if (!IsCaptureCandidate(g, a.FocusTable)) a.FocusTable = StepTableFocus(g, -1, 1);
    a.SingleToTake = SingleToTake(g);
  } else {
    a.FocusTable = -1;
    a.HintTable = 0;
    a.SingleToTake = 0;
  }
  SettleStatus(g);
  if (g.PlayedCount != a.PlayedSeen) {
    // A card reached the table in this step: it is the last table entry. A lower count is a new hand.
    const bool played = g.PlayedCount > a.PlayedSeen && g.TableCount > 0;
    a.LastPlayedCode = played ? g.TableCards[g.TableCount - 1].Code : kNoCard;
    a.PlayedSeen = g.PlayedCount;
  }
}

}  // namespace quindora::GameMain
