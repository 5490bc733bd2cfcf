// Helpers for tests that need an exact table: cards by name, a table laid card by card, a card played onto
// it.
#pragma once

#include <stdexcept>
#include <string_view>
#include <vector>

#include "rules/game_state.h"

namespace quindora::testing {

// "7D" -> 25, "AC" -> 0, "10S" -> 39, "KH" -> 50.
inline int Code(std::string_view name) {
  static constexpr std::string_view kRanks[] = {"A", "2", "3",  "4", "5", "6", "7",
                                                "8", "9", "10", "J", "Q", "K"};
  static constexpr std::string_view kSuits = "CDHS";
  if (name.size() < 2) throw std::invalid_argument("card name");
  const std::string_view rank = name.substr(0, name.size() - 1);
  const auto suit = kSuits.find(name.back());
  for (int r = 0; r < 13; ++r) {
    if (kRanks[r] == rank && suit != std::string_view::npos) return r * 4 + static_cast<int>(suit);
  }
  throw std::invalid_argument("card name");
}

// Appends one visible card to the table, as a card lands there.
inline void AddToTable(Game& g, int code) {
  CardRecord& c = g.TableCards[g.TableCount];
  c = CardRecord{};
  c.Code = code;
  c.Visible = true;
  c.FaceUp = true;
  // Past the last place the card shares place 0, as on the table; codes are kept for 31 cards.
  c.Slot = g.TableCount < static_cast<int>(g.TableSlots.size()) ? g.TableCount : 0;
  g.TableSlots[c.Slot].Used = true;
  if (g.TableCodeCount < static_cast<int>(g.TableCodes.size())) g.TableCodes[g.TableCodeCount++] = code;
  ++g.TableCount;
}

// Replaces the table with these cards, in this order.
inline void LayTable(Game& g, const std::vector<std::string_view>& names) {
  g.TableCount = 0;
  g.TableCodeCount = 0;
  for (auto& s : g.TableSlots) s.Used = false;
  for (auto n : names) AddToTable(g, Code(n));
}

}  // namespace quindora::testing
