// A seat's view of a game, in the seat's own terms, and its digest: what a client and the table compare.
#pragma once

#include <cstdint>

#include "net/protocol.h"
#include "rules/game_state.h"

namespace quindora::net {

// What `seat` of `g` sees now: its hand, the hands' sizes from its seat on, the stock, the table, the
// piles (its side's first) and the sweeps.
ViewFacts FactsOf(const Game& g, int seat);
inline std::uint32_t DigestOf(const Game& g, int seat) { return ViewDigest(FactsOf(g, seat)); }
// The digest a client works out from its own picture: cards it does not know (a watcher's, or those dealt
// before it sat down) leave its hand out, as the table's public digest does.
std::uint32_t LocalDigestOf(const Game& g, int seat);

}  // namespace quindora::net
