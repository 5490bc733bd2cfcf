// A seat's view of a game as the facts both ends of a table can compare.
#include "net/seat_digest.h"

#include <algorithm>

#include "game/strong_ai.h"
#include "rules/card_module.h"

namespace quindora::net {

ViewFacts FactsOf(const Game& g, int seat) {
  const VELMO_AI::SeatView v = VELMO_AI::ViewOf(g, seat);
  ViewFacts f;
  f.Hand.assign(v.Hand.begin(), v.Hand.begin() + v.HandCount);
  // Sizes rotated to start at the seat: for seat 2, the order is seats 2, 3, 0, 1.
  for (int k = 0; k < 4; ++k) f.HandSizes[k] = v.HandSizes[(v.Seat + k) % 4];
  f.Stock = v.StockCount;
  f.Table.assign(v.Table.begin(), v.Table.begin() + v.TableCount);
  // Even seats are the We side, so the piles and sweeps are swapped for odd seats.
  const bool we = v.Seat % 2 == 0;
  std::vector<int> wePile(v.WeCodes.begin(), v.WeCodes.begin() + v.WeCount);
  std::vector<int> theyPile(v.TheyCodes.begin(), v.TheyCodes.begin() + v.TheyCount);
  f.OwnPile = we ? wePile : theyPile;
  f.OtherPile = we ? theyPile : wePile;
  f.OwnSweeps = we ? v.WeSweeps : v.TheySweeps;
  f.OtherSweeps = we ? v.TheySweeps : v.WeSweeps;
  f.PlayNo = v.PlayedCount;
  return f;
}

std::uint32_t LocalDigestOf(const Game& g, int seat) {
  ViewFacts f = FactsOf(g, seat);
  // A single card outside the pack drops the whole hand, so a hand only partly known hashes as an
  // unknown hand.
  if (std::any_of(f.Hand.begin(), f.Hand.end(), [](int c) { return !Card_Module::InPack(c); })) f.Hand.clear();
  return ViewDigest(f);
}

}  // namespace quindora::net
