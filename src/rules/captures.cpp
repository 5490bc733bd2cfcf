// Which table cards a played card may take, whether a capture sweeps the table, and who announces it.
#include <algorithm>

#include "rules/card_module.h"

namespace quindora::Card_Module {
namespace {

// The PlayedCount of the hand's last card. ConcludeUserCapture sets no sweep at this count, and
// CheckCapture clears both sides' sweep flags.
constexpr int kLastCardOfHand = 36;

bool IsTheySeat(int seat) { return seat == 1 || seat == 3; }

bool AnySweepFlag(const TeamScore& t) {
  for (bool f : t.SweepFlag) {
    if (f) return true;
  }
  return false;
}

// The played card is the newest table entry. An empty table gives 0, which no candidate value (at
// least 1) matches.
int PlayedValue(const Game& g) {
  return g.TableCount > 0 ? CardValue(g.TableCards[g.TableCount - 1].Code) : 0;
}

int ValueAt(const Game& g, int i) { return CardValue(g.TableCards[i].Code); }

// The played card as the capture routines name it: the entry of the newest table code.
void MarkPlayedCardTaken(Game& g) {
  // Indexed by TableCodeCount, not TableCount, and bounds-checked against TableCards, so an
  // out-of-range count marks nothing.
  const int last = g.TableCodeCount - 1;
  if (last >= 0 && last < static_cast<int>(g.TableCards.size())) g.TableCards[last].Taken = true;
}

}  // namespace

// Returns the size of the largest group of candidates whose values sum to the played value, trying
// 4, then 3, 2 and 1. For example, played 7 over 2, 2, 3, 4: no four sum to 7, but 2+2+3 does, so
// it returns 3.
int CanCapture(const Game& g) {
  const int m = g.TableCount - 1;  // cards on the table besides the played one
  if (m < 0) return 0;
  const int v = PlayedValue(g);
  // In aces mode an ace reports every candidate as takeable.
  if (v == 1 && g.AcesMode) return m;
  // Every value is at least 1, so a partial sum that already reaches v cannot grow into a match.
  if (m > 3) {
    for (int i = 0; i < m; ++i) {
      for (int j = i + 1; j < m; ++j) {
        const int sij = ValueAt(g, i) + ValueAt(g, j);
        // Two more cards add at least 2, so a pair sum of 6 against a played 7 is already skipped.
        if (sij + 2 > v) continue;
        for (int k = j + 1; k < m; ++k) {
          const int sijk = sij + ValueAt(g, k);
          if (sijk + 1 > v) continue;
          for (int l = k + 1; l < m; ++l) {
            if (sijk + ValueAt(g, l) == v) return 4;
          }
        }
      }
    }
  }
  if (m > 2) {
    for (int i = 0; i < m; ++i) {
      for (int j = i + 1; j < m; ++j) {
        const int sij = ValueAt(g, i) + ValueAt(g, j);
        if (sij + 1 > v) continue;
        for (int k = j + 1; k < m; ++k) {
          if (sij + ValueAt(g, k) == v) return 3;
        }
      }
    }
  }
  for (int i = 0; i < m; ++i) {
    for (int j = i + 1; j < m; ++j) {
      if (ValueAt(g, i) + ValueAt(g, j) == v) return 2;
    }
  }
  for (int i = 0; i < m; ++i) {
    if (ValueAt(g, i) == v) return 1;
  }
  return 0;
}

bool SingleMatchExists(const Game& g) {
  const int v = PlayedValue(g);
  for (int i = 0; i < g.TableCount - 1; ++i) {
    if (ValueAt(g, i) == v) return true;
  }
  return false;
}

SelectionTotals SelectedTotals(const Game& g) {
  SelectionTotals totals;
  for (int i = 0; i < g.TableCount - 1; ++i) {
    const CardRecord& c = g.TableCards[i];
    if (c.Visible && c.Selected) {
      ++totals.Count;
      totals.Sum += CardValue(c.Code);
    }
  }
  return totals;
}

bool SelectionIsLegal(const Game& g) {
  const SelectionTotals selected = SelectedTotals(g);
  if (selected.Count == 0 || selected.Sum != PlayedValue(g)) return false;
  // A single matching card is always legal. A sum of two or more is refused while any single
  // candidate equals the played value: played 5 with 2+3 selected and a 5 on the table gives
  // false.
  return selected.Count < 2 || !SingleMatchExists(g);
}

bool ConcludeUserCapture(Game& g) {
  // A sweep needs at least one capture that takes every candidate.
  if (g.CaptureCount > 0 && g.CaptureCount == g.TableCount - 1 && g.PlayedCount != kLastCardOfHand) {
    g.WeScore.SweepFlag[0] = true;
  }
  // With nothing captured, the played card stays on the table.
  if (g.CaptureCount > 0) MarkPlayedCardTaken(g);
  g.CaptureSize = g.CaptureCount;
  return AnySweepFlag(g.WeScore);
}

int ConcludeSeatCapture(Game& g) {
  if (g.CaptureCount <= 0) return 0;
  for (int i = 0; i < g.CaptureCount; ++i) {
    const int t = g.CaptureList[i];
    // Capture indices outside the current table are ignored.
    if (t >= 0 && t < g.TableCount) g.TableCards[t].Taken = true;
  }
  // An ace taking the whole table in aces mode is not counted as a sweep.
  if (g.CaptureCount == g.TableCount - 1 && !(g.AcesMode && g.AceTakesAll)) {
    (IsTheySeat(g.CurrentSeat) ? g.TheyScore : g.WeScore).SweepFlag[0] = true;
  }
  MarkPlayedCardTaken(g);
  return g.CaptureCount;
}

void CheckCapture(Game& g) {
  // Only the just-played card's code is on the table, so there is nothing to capture.
  if (g.TableCodeCount == 1) return;
  // Seats 1..3 have already chosen CaptureList. For seat 0 the result is only how many cards could
  // be taken.
  const int r = g.CurrentSeat != 0 ? ConcludeSeatCapture(g) : CanCapture(g);
  g.CaptureSize = r;
  const bool they = IsTheySeat(g.CurrentSeat);
  if (r > 0) {
    g.LastCapturer = g.CurrentSeat;
    g.GameState = they ? "THEY ARE GETTING CARDS - GOTHERING" : "WE ARE GETTING CARDS - GOTHERING";
  }
  // Returning here also skips the sweep messages below.
  if (g.PlayedCount == kLastCardOfHand) {
    // A sweep with the hand's last card does not count.
    g.WeScore.SweepFlag[0] = false;
    g.TheyScore.SweepFlag[0] = false;
    return;
  }
  if (they && AnySweepFlag(g.TheyScore)) g.GameState = "THEY ARE GETTING XERI - GOTHERING";
  if (!they && AnySweepFlag(g.WeScore)) g.GameState = "WE ARE GETTING XERI - GOTHERING";
}

void StartTurn(Game& g) {
  // Clearing both sides keeps a sweep from an earlier play from being announced again.
  g.WeScore.SweepFlag.fill(false);
  g.TheyScore.SweepFlag.fill(false);
}

void AwardRemainders(Game& g) {
  // ResetHand sets LastCapturer to 0, so a hand with no capture shows our remainders.
  g.GameState = IsTheySeat(g.LastCapturer) ? "THEIR REMAINDERS" : "OUR REMAINDERS";
}

void PackTable(Game& g) {
  const int old = std::min<int>(g.TableCount, static_cast<int>(g.TableCards.size()));
  // Free the places of the leaving cards first: a place may be shared when the table overflowed.
  for (int i = 0; i < old; ++i) {
    const int s = g.TableCards[i].Slot;
    if (g.TableCards[i].Taken && s >= 0 && s < static_cast<int>(g.TableSlots.size())) {
      g.TableSlots[s].Used = false;
    }
  }
  int kept = 0;
  // The compaction keeps the kept cards' order.
  for (int i = 0; i < old; ++i) {
    if (g.TableCards[i].Taken) continue;
    if (kept != i) g.TableCards[kept] = g.TableCards[i];
    ++kept;
  }
  for (int i = kept; i < old; ++i) {
    CardRecord& c = g.TableCards[i];
    c.Visible = false;
    c.Taken = false;
    c.Selected = false;
    c.Moving = false;
    c.Code = kNoCard;
  }
  g.TableCount = kept;
  // TableCodes holds fewer entries than TableCards, so codes beyond its size are not recorded.
  g.TableCodeCount = std::min<int>(kept, static_cast<int>(g.TableCodes.size()));
  for (int i = 0; i < kept; ++i) {
    if (i < g.TableCodeCount) g.TableCodes[i] = g.TableCards[i].Code;
    const int s = g.TableCards[i].Slot;
    if (s >= 0 && s < static_cast<int>(g.TableSlots.size())) g.TableSlots[s].Used = true;
  }
}

}  // namespace quindora::Card_Module
