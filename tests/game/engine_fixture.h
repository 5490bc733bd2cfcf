// A game on a virtual clock for the engine's tests: frames run one by one, and positions in the middle of a
// hand can be laid out card by card.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "../rules/fake_services.h"
#include "../rules/table_fixture.h"
#include "game/frame_logic.h"
#include "game/game_main.h"
#include "rules/card_module.h"
#include "rules/table_layout.h"

namespace quindora::testing {

namespace GM = quindora::GameMain;

inline constexpr std::uint64_t kFrameMs = 16;

// Each of the 40 pack cards lies in exactly one place: the stock (or in flight from it), a hand, the
// table or a pile. Returns a description of the first fault, or "" when all is well.
inline std::string PackFault(const Game& g) {
  std::array<int, 52> seen{};
  std::string fault;
  auto count = [&](int code, const char* where) {
    if (code < 0 || code >= 52 || !Card_Module::InPack(code)) {
      if (fault.empty()) fault = std::string("code ") + std::to_string(code) + " in " + where;
      return;
    }
    ++seen[code];
  };
  for (int i = g.DeckPos; i < kPackSize; ++i) count(g.DeckCards[i].Code, "stock");
  if (g.DeckPos > 0 && g.DeckCards[g.DeckPos - 1].Moving)
    count(g.DeckCards[g.DeckPos - 1].Code, "deal flight");
  for (int seat = 0; seat < 4; ++seat) {
    int visible = 0;
    for (int p = 0; p < 12; ++p) {
      const CardRecord& c = g.HandCards[seat][p];
      if (!c.Visible) continue;
      if (visible >= g.HandCount[seat] || g.HandCodes[seat][visible] != c.Code) {
        if (fault.empty()) fault = "hand pictures of seat " + std::to_string(seat) + " differ from its codes";
      }
      ++visible;
    }
    if (visible != g.HandCount[seat] && fault.empty()) fault = "hand count of seat " + std::to_string(seat);
    for (int i = 0; i < g.HandCount[seat]; ++i) count(g.HandCodes[seat][i], "hand");
  }
  // The table's pictures hold the same cards as its codes; a sweep flight reorders the pictures.
  if (g.TableCount != g.TableCodeCount && fault.empty()) fault = "table count differs from its codes";
  std::vector<int> pictures;
  for (int i = 0; i < g.TableCount; ++i) pictures.push_back(g.TableCards[i].Code);
  std::vector<int> codes(g.TableCodes.begin(), g.TableCodes.begin() + g.TableCodeCount);
  std::sort(pictures.begin(), pictures.end());
  std::sort(codes.begin(), codes.end());
  if (pictures != codes && fault.empty()) fault = "table cards differ from their codes";
  for (int i = 0; i < g.TableCodeCount; ++i) count(g.TableCodes[i], "table");
  for (int i = 0; i < g.WeCount; ++i) count(g.WeCodes[i], "our pile");
  for (int i = 0; i < g.TheyCount; ++i) count(g.TheyCodes[i], "their pile");
  for (int code = 0; code < 52 && fault.empty(); ++code) {
    const int expected = Card_Module::InPack(code) ? 1 : 0;
    if (seen[code] != expected) {
      fault = "card " + std::to_string(code) + " is in " + std::to_string(seen[code]) + " places";
    }
  }
  return fault;
}

class EngineTest : public ::testing::Test {
 protected:
  // The table cards selected now, by index.
  std::vector<int> Selected() const {
    std::vector<int> out;
    for (int i = 0; i < g.TableCount; ++i) {
      if (g.TableCards[i].Selected) out.push_back(i);
    }
    return out;
  }

  // The capture taken, as CaptureList holds it.
  std::vector<int> Captured() const {
    return std::vector<int>(g.CaptureList.begin(), g.CaptureList.begin() + g.CaptureCount);
  }

  // A fresh game with the Royal deck's layout, dealt by StartHand.
  void NewGame(bool slow = false, bool acesMode = true, std::uint64_t seed = 7) {
    g = Game{};
    s = FakeServices(seed);
    g.AcesMode = acesMode;
    ComputeTableLayout(g.Layout, "Royal", "800x600", slow);
    g.CardHeight = CardHeightFor("Royal");
    Card_Module::InitTargetScore(g);
    GM::StartHand(g, s);
  }

  // One frame with the given input; the virtual clock then moves one frame on.
  void Frame(const GM::InputSnapshot& in = {}) {
    GM::RunFrame(g, s, in);
    s.Now += kFrameMs;
  }

  // Runs frames until `done` holds; returns the number of frames run, or -1 after `limit` frames.
  int RunUntil(const std::function<bool()>& done, int limit = 20000) {
    for (int n = 0; n < limit; ++n) {
      if (done()) return n;
      Frame();
    }
    return done() ? limit : -1;
  }

  bool InPhase(std::string_view phase) const { return g.GameState == phase; }

  // How many times the pack was shuffled so far: once for every hand dealt.
  int ShuffleSounds() const {
    return static_cast<int>(
        std::count_if(s.Sounds.begin(), s.Sounds.end(),
                      [](const FakeServices::Played& p) { return p.sound == Sound::Shuffle; }));
  }

  bool AnyMovingHand(int seat) const {
    for (const CardRecord& c : g.HandCards[seat]) {
      if (c.Moving) return true;
    }
    return false;
  }

  // The first frame of a click: the button went down since the last frame and is held.
  static GM::InputSnapshot Click(int button, int x, int y) {
    GM::InputSnapshot in = Hold(button, x, y);
    in.ButtonPressed[button] = true;
    return in;
  }

  // A later frame of the same click: the button is still held.
  static GM::InputSnapshot Hold(int button, int x, int y) {
    GM::InputSnapshot in;
    in.MouseX = x;
    in.MouseY = y;
    in.MouseButton[button] = true;
    return in;
  }

  // A point on hand place p of seat 0 that no later place covers.
  GM::InputSnapshot ClickHand(int place) const {
    const CardRecord& c = g.HandCards[0][place];
    return Click(GM::kLeftButton, c.HomeX + 10, c.HomeY + 10);
  }

  // Replaces the dealt hand by an exact position: these cards in the hands and on the table (laid
  // on places 0, 1, 2, ... without spread), the stock used up, `nextSeat` to play next, `played`
  // cards already played. Seat 0 on turn is awaited at once.
  void Position(const std::array<std::vector<std::string_view>, 4>& hands,
                const std::vector<std::string_view>& table, int nextSeat, int played) {
    for (auto& hand : g.HandCards) {
      for (auto& c : hand) {
        c.Visible = false;
        c.Moving = false;
      }
    }
    for (int seat = 0; seat < 4; ++seat) {
      g.HandCount[seat] = 0;
      for (auto name : hands[seat]) {
        const int p = g.HandCount[seat];
        CardRecord& c = g.HandCards[seat][p];
        c.Code = Code(name);
        c.Visible = true;
        c.Moving = false;
        c.FaceUp = seat == 0;
        c.X = static_cast<float>(g.Layout.DealX(seat) + g.Layout.DealStepX(seat) * p);
        c.Y = static_cast<float>(g.Layout.DealY(seat));
        g.HandCodes[seat][p] = c.Code;
        ++g.HandCount[seat];
      }
    }
    for (auto& c : g.DeckCards) {
      c.Moving = false;
      c.Visible = false;
    }
    g.DeckPos = kPackSize;
    g.DealtCount = 36;
    for (auto& slot : g.TableSlots) slot.Used = false;
    g.TableCount = 0;
    g.TableCodeCount = 0;
    for (auto name : table) LayCard(Code(name), Card_Module::FindFreeSlot(g));
    g.PlayedCount = played;
    g.PauseEnded = false;
    g.CaptureReady = false;
    g.HumanAwaited = false;
    g.HumanPlayed = false;
    g.ClickTaken = false;
    if (nextSeat == 0) {
      g.CurrentSeat = 0;
      g.HumanAwaited = true;
    } else {
      g.CurrentSeat = nextSeat - 1;
    }
    g.GameState = GM::Phase::NormalPlay;
  }

  // Lays one card on a table place, exactly at the place's corner.
  void LayCard(int code, int slot) {
    CardRecord c;
    c.Code = code;
    c.FaceUp = true;
    c.Slot = slot;
    c.X = static_cast<float>(g.TableSlots[slot].X);
    c.Y = static_cast<float>(g.TableSlots[slot].Y);
    GM::AppendToTable(g, c);
  }

  std::vector<int> TableCodes() const {
    return std::vector<int>(g.TableCodes.begin(), g.TableCodes.begin() + g.TableCodeCount);
  }

  Game g;
  FakeServices s;
};

}  // namespace quindora::testing
