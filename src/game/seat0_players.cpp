// The computer and random players that can take the user's seat (demonstrations, simulations).
#include "game/seat0_players.h"

#include <algorithm>

#include "game/game_main.h"
#include "game/velmo_ai.h"
#include "rules/card_module.h"

namespace quindora::GameMain {
namespace {

constexpr int kScreenW = 800;
constexpr int kScreenH = 600;

void ClearSelection(Game& g) {
  for (int i = 0; i < g.TableCount; ++i) g.TableCards[i].Selected = false;
}

bool TrySelection(Game& g, const int* idx, int n) {
  ClearSelection(g);
  for (int i = 0; i < n; ++i) g.TableCards[idx[i]].Selected = true;
  if (CommitSelection(g)) return true;
  ClearSelection(g);
  return false;
}

// Every choice of `size` candidates in ascending index order, the first legal one taken.
bool TryAllOfSize(Game& g, int size, int* idx, int depth, int from) {
  const int candidates = g.TableCount - 1;
  if (depth == size) return TrySelection(g, idx, size);
  for (int i = from; i < candidates; ++i) {
    idx[depth] = i;
    if (TryAllOfSize(g, size, idx, depth + 1, i + 1)) return true;
  }
  return false;
}

}  // namespace

bool TakeLegalCapture(Game& g, const int* wanted, int wantedCount) {
  if (g.TableCount < 1) return false;
  const CardRecord& played = g.TableCards[g.TableCount - 1];
  if (g.AcesMode && Card_Module::CardValue(played.Code) == 1) {
    CaptureClick(g, kLeftButton, 0, 0, true);  // the ace takes the whole table wherever the click lands
    return g.CaptureReady;
  }
  bool usable = wantedCount > 0;
  for (int i = 0; i < wantedCount; ++i) usable = usable && wanted[i] >= 0 && wanted[i] < g.TableCount - 1;
  if (usable && TrySelection(g, wanted, wantedCount)) return true;
  int idx[4];
  for (int size = 1; size <= 4; ++size) {
    if (TryAllOfSize(g, size, idx, 0, 0)) return true;
  }
  return false;
}

void ComputerSeat0::Act(Game& g, InputSnapshot& input) {
  if (g.Paused || g.CurrentSeat != 0) return;
  if (g.GameState == Phase::NormalPlay && g.HumanAwaited && !g.ClickTaken && !AnyCardMoving(g)) {
    const std::optional<int> k = VELMO_AI::ChooseMoveStep(g, 0);
    if (!k) return;  // a stronger player thinks over several frames
    const int place = HandSlotOfChoice(g, *k, 0);
    chosenCount_ = std::min(g.CaptureCount, static_cast<int>(chosen_.size()));
    for (int i = 0; i < chosenCount_; ++i) chosen_[i] = g.CaptureList[i];
    // A point of the card that no later hand place covers: left of where the next place starts.
    const CardRecord& c = g.HandCards[0][place];
    input.MouseX = c.HomeX + std::min(g.Layout.HandStepX(), c.Width) / 2;
    input.MouseY = c.HomeY + c.Height / 2;
    input.MouseButton[kLeftButton] = true;
    input.ButtonPressed[kLeftButton] = true;
  } else if (IsUserChoicePhase(g.GameState) && !g.CaptureReady && !AnyCardMoving(g)) {
    ChooseCapture(g);
  }
}

void ComputerSeat0::ChooseCapture(Game& g) {
  TakeLegalCapture(g, chosen_.data(), chosenCount_);
  chosenCount_ = 0;
}

void OutsideSeat0::Act(Game& g, InputSnapshot& input) {
  if (g.Paused || g.CurrentSeat != 0 || AnyCardMoving(g)) return;
  if (g.GameState == Phase::NormalPlay && g.HumanAwaited && !g.ClickTaken && g.Outside.HasPlay[0]) {
    // A hand this seat did not see dealt (it watched) shows the card in place of one it does not know.
    const auto known = [&](int p) { return g.HandCards[0][p].Visible && g.HandCards[0][p].Code == g.Outside.Next[0].Card; };
    bool any = false;
    for (int place = 0; place < 12; ++place) any = any || known(place);
    for (int place = 0; place < 12 && !any; ++place) {
      CardRecord& c = g.HandCards[0][place];
      if (!c.Visible || Card_Module::InPack(c.Code)) continue;
      c.Code = g.Outside.Next[0].Card;
      RebuildHandCodes(g, 0);
      any = true;
    }
    for (int place = 0; place < 12; ++place) {
      const CardRecord& c = g.HandCards[0][place];
      if (!c.Visible || c.Code != g.Outside.Next[0].Card) continue;
      playing_ = g.Outside.Next[0];
      g.Outside.HasPlay[0] = false;
      input.MouseX = c.HomeX + std::min(g.Layout.HandStepX(), c.Width) / 2;
      input.MouseY = c.HomeY + c.Height / 2;
      input.MouseButton[kLeftButton] = true;
      input.ButtonPressed[kLeftButton] = true;
      return;
    }
  } else if (IsUserChoicePhase(g.GameState) && !g.CaptureReady) {
    std::array<int, 36> wanted{};
    int n = 0;
    for (int t = 0; t < playing_.TakenCount; ++t) {
      for (int i = 0; i + 1 < g.TableCount; ++i) {
        if (g.TableCards[i].Code == playing_.Taken[t]) wanted[n++] = i;
      }
    }
    TakeLegalCapture(g, wanted.data(), n);
  }
}

void RandomSeat0::Act(InputSnapshot& input) {
  const std::uint64_t r = engine_();
  input.MouseX = static_cast<int>(r % kScreenW);
  input.MouseY = static_cast<int>((r >> 16) % kScreenH);
  // A new point every frame: each frame's click is a new press.
  const int button = (r >> 40) & 1 ? kRightButton : kLeftButton;
  input.MouseButton[button] = true;
  input.ButtonPressed[button] = true;
}

}  // namespace quindora::GameMain
