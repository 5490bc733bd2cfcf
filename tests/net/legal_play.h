// A legal play for the seat on turn, for tests that play a person's turns at a table themselves.
#pragma once

#include <algorithm>
#include <cstdint>

#include "net/table_server.h"

namespace quindora::net {

// The first of the seat's cards, with the first subset of the table it may take, that the rules allow.
inline Play SomeLegalPlay(const Game& g, int seat) {
  const int tableCount = std::clamp(g.TableCodeCount, 0, 12);
  for (int h = 0; h < g.HandCount[seat]; ++h) {
    const int card = g.HandCodes[seat][h];
    for (std::uint32_t mask = 0; mask < (1u << tableCount); ++mask) {
      Play p{card, {}};
      for (int t = 0; t < tableCount; ++t) {
        if (mask & (1u << t)) p.Taken.push_back(g.TableCodes[t]);
      }
      if (!RefusePlay(g, seat, p)) return p;
    }
  }
  return Play{g.HandCodes[seat][0], {}};
}

}  // namespace quindora::net
