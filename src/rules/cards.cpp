// Card identity tables, the shuffle of the stock, the starting seat, the per-hand reset and the table places.
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "rules/card_module.h"

namespace quindora::Card_Module {
namespace {

using card_tables::kCodeCount;
using card_tables::kRankText;
using card_tables::kSuitLetter;

constexpr int kFileEntries = 56;

const std::array<std::string, kFileEntries>& FileTable() {
  static const std::array<std::string, kFileEntries> files = [] {
    std::array<std::string, kFileEntries> f;
    for (int code = 0; code < kCodeCount; ++code) {
      f[code] = std::string(kRankText[code / 4]) + kSuitLetter[code % 4] + ".BMP";
    }
    return f;
  }();
  return files;
}

// Int(Rnd * n) kept inside 0..n-1 even if the generator misbehaves.
int DrawBelow(Services& s, int n) {
  const double r = std::floor(s.Rnd() * n);
  if (!(r >= 0) || r >= n) return -1;
  return static_cast<int>(r);
}

// A sound generator accepts 40 codes in a few hundred draws; one that fails far beyond that is broken,
// and the stock is reported and repaired instead of waiting forever.
constexpr int kMaxShuffleDraws = 100000;

}  // namespace

const std::string& CardFile(int code) {
  static const std::string kNone;
  return code >= 0 && code < kFileEntries ? FileTable()[code] : kNone;
}

void Shuffle(Game& g, Services& s) {
  g.DeckOrder.fill(kNoCard);
  std::array<bool, kCodeCount> dealt{};
  int n = 0;
  for (int draws = 0; n < kPackSize && draws < kMaxShuffleDraws; ++draws) {
    const int r = DrawBelow(s, kCodeCount);
    if (r < 0 || dealt[r] || !InPack(r)) continue;
    dealt[r] = true;
    g.DeckCards[n].Code = r;
    g.DeckOrder[n] = r;
    ++n;
  }
  int missing = 0;
  for (int i = 0; i < kPackSize; ++i) {
    if (g.DeckOrder[i] == kNoCard) {
      s.MessageBox("Error in Shuffle");
      ++missing;
    }
  }
  if (missing == 0) return;
  // Play goes on after the message, so the holes get the codes the generator never gave.
  int next = 0;
  for (int i = 0; i < kPackSize; ++i) {
    if (g.DeckOrder[i] != kNoCard) continue;
    while (dealt[next] || !InPack(next)) ++next;
    dealt[next] = true;
    g.DeckOrder[i] = next;
    g.DeckCards[i].Code = next;
  }
}

int FirstSeat(Game& g, Services& s) {
  if (!g.FirstDealDone) {
    g.FirstDealDone = true;
    const int seat = DrawBelow(s, 4);
    return seat < 0 ? 0 : seat;
  }
  return (g.CurrentSeat + 2) % 4;
}

void ResetHand(Game& g) {
  g.WeCount = 0;
  g.TheyCount = 0;
  g.HandCount.fill(0);
  g.TableCodeCount = 0;
  g.LastCapturer = 0;
  for (int v = 1; v <= 13; ++v) g.ValueSeen[v] = 0;
  g.WePileCount = 0;
  g.TheyPileCount = 0;
  g.WeMarkCount = 0;
  g.TheyMarkCount = 0;
}

namespace {

// Table places in the 1024 x 768 design space.
constexpr std::array<std::array<int, 2>, 13> kDesignPlaces = {{
    {250, 260},
    {430, 50},
    {610, 260},
    {430, 460},
    {430, 260},
    {610, 460},
    {250, 460},
    {610, 50},
    {250, 50},
    {480, 210},
    {380, 310},
    {480, 310},
    {380, 210},
}};

constexpr std::array<int, 5> kMarkOffsetX = {0, 15, -15, 30, -30};
constexpr std::array<int, 3> kMarkRowDrop = {40, 20, 60};
constexpr std::array<int, 15> kMarkOrder = {14, 12, 10, 11, 13, 4, 2, 0, 1, 3, 9, 7, 5, 6, 8};

void LayOutSweepMarks(std::array<SweepMark, 16>& marks, int bx, int by) {
  for (int k = 0; k < 15; ++k) {
    marks[k].X = bx + kMarkOffsetX[k % 5];
    marks[k].Y = by - kMarkRowDrop[k / 5];
    marks[k].Order = kMarkOrder[k];
    marks[k].Visible = false;
  }
  marks[15].Visible = false;
}

}  // namespace

void InitTableLayout(Game& g) {
  for (auto& slot : g.TableSlots) slot = TableSlot{};
  for (int i = 0; i < static_cast<int>(kDesignPlaces.size()); ++i) {
    g.TableSlots[i].X = static_cast<int>(std::nearbyint(kDesignPlaces[i][0] * 800.0 / 1024.0));
    g.TableSlots[i].Y = static_cast<int>(std::nearbyint(kDesignPlaces[i][1] * 600.0 / 768.0));
  }
  for (int i = 0; i < 30; ++i) g.TableCards[i].Slot = i;
  LayOutSweepMarks(g.WeSweepMarks, g.Layout.WePileX(), g.Layout.WePileY());
  LayOutSweepMarks(g.TheySweepMarks, g.Layout.TheyPileX(), g.Layout.WePileY());
}

int FindFreeSlot(const Game& g) {
  for (int i = 0; i < static_cast<int>(g.TableSlots.size()); ++i) {
    if (!g.TableSlots[i].Used) return i;
  }
  return 0;
}

void NoteCardSeen(Game& g, int code) {
  const int v = CardValue(code);
  if (v >= 0 && v < static_cast<int>(g.ValueSeen.size())) g.ValueSeen[v] += 1;
}

void InitTargetScore(Game& g) { g.TargetScore = 20; }

}  // namespace quindora::Card_Module
