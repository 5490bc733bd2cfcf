// The user's turn: picking the hand card to play and choosing the table cards of a capture.
#include "game/game_main.h"
#include "rules/card_module.h"

namespace quindora::GameMain {
namespace {

constexpr int kHandPlaces = 12;

bool Inside(int mx, int my, float x, float y, int w, int h) {
  return x < mx && mx < x + w && y < my && my < y + h;
}

void Take(Game& g, int index) {
  CardRecord& c = g.TableCards[index];
  c.Selected = false;
  g.CaptureList[g.CaptureCount++] = index;
  c.Taken = true;
}

// The aces-mode ace takes every table card, itself included.
void TakeWholeTable(Game& g) {
  g.CaptureCount = 0;
  for (int i = 0; i < g.TableCount; ++i) Take(g, i);
  g.CaptureReady = true;
}

// The aces-mode ace takes the whole table on any choice of the user.
bool AceTakesAll(const Game& g) {
  return g.AcesMode && Card_Module::CardValue(g.TableCards[g.TableCount - 1].Code) == 1;
}

// The table card a click reaches: the topmost card under the pointer. On the frame the button goes
// down, the click passes over the cards it could not change (a selected card for the left button, an
// unselected one for the right): cards lying wholly under others (places 9 to 12 over place 4, every
// place from 13 on at the same corner) are thus reached by clicking again at the same spot. While the
// button stays down it reaches the topmost card only, so one long click changes one card, never the
// whole stack beneath it.
int ClickedTableCard(const Game& g, int button, int mouseX, int mouseY, bool newPress) {
  const CardRecord& played = g.TableCards[g.TableCount - 1];
  const bool select = button == 0;
  const int first = select ? g.TableCount - 2 : g.TableCount - 1;
  for (int i = first; i >= 0; --i) {
    const CardRecord& c = g.TableCards[i];
    if (!c.Visible || c.Code == played.Code) continue;
    if (!Inside(mouseX, mouseY, c.X, c.Y, c.Width, c.Height)) continue;
    if (newPress && c.Selected == select) continue;
    return i;
  }
  return -1;
}

}  // namespace

bool UserTurnOpen(const Game& g) {
  return !g.Paused && g.GameState == Phase::NormalPlay && g.CurrentSeat == 0 && g.HumanAwaited &&
         !g.ClickTaken;
}

bool CaptureChoiceOpen(const Game& g) {
  // The cheap tests first: every frame asks this.
  return g.CurrentSeat == 0 && !g.CaptureReady && g.TableCount > 0 && IsUserChoicePhase(g.GameState) &&
         !AnyCardMoving(g);
}

bool IsCaptureCandidate(const Game& g, int index) {
  if (index < 0 || index >= g.TableCount - 1) return false;
  const CardRecord& c = g.TableCards[index];
  return c.Visible && c.Code != g.TableCards[g.TableCount - 1].Code;
}

int PickHandCard(Game& g, int place) {
  if (place < 0 || place >= kHandPlaces) return -1;
  const CardRecord& c = g.HandCards[0][place];
  if (!c.Visible || c.Moving) return -1;
  g.HumanPlayed = true;
  g.ClickTaken = true;
  return place;
}

int HandHit(Game& g, int mouseX, int mouseY) {
  for (int place = kHandPlaces - 1; place >= 0; --place) {
    const CardRecord& c = g.HandCards[0][place];
    if (!c.Visible || c.Moving) continue;
    if (!Inside(mouseX, mouseY, static_cast<float>(c.HomeX), static_cast<float>(c.HomeY), c.Width,
                c.Height)) {
      continue;
    }
    return PickHandCard(g, place);
  }
  return -1;
}

bool CommitSelection(Game& g) {
  if (!Card_Module::SelectionIsLegal(g)) return false;
  g.CaptureReady = true;
  g.CaptureCount = 0;
  for (int i = 0; i < g.TableCount; ++i) {
    if (g.TableCards[i].Selected) Take(g, i);
  }
  return true;
}

void CaptureClick(Game& g, int button, int mouseX, int mouseY, bool newPress) {
  if (g.TableCount < 1) return;
  if (AceTakesAll(g)) {
    TakeWholeTable(g);
    return;
  }
  const int hit = ClickedTableCard(g, button, mouseX, mouseY, newPress);
  if (hit < 0) return;
  g.TableCards[hit].Selected = button == 0;
  CommitSelection(g);
}

void ToggleCaptureCard(Game& g, int index) {
  if (g.TableCount < 1) return;
  if (AceTakesAll(g)) {
    TakeWholeTable(g);
    return;
  }
  if (!IsCaptureCandidate(g, index)) return;
  g.TableCards[index].Selected = !g.TableCards[index].Selected;
  CommitSelection(g);
}

}  // namespace quindora::GameMain
