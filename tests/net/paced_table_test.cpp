// How a table tells its server whether to wait: a table at a player's pace waits for the clock, so the
// server sleeps between its frames instead of spinning; a fast table runs on at once.
#include <gtest/gtest.h>

#include <sstream>

#include "net/table_server.h"

namespace quindora::net {
namespace {

TEST(PacedTable, OnlyAFastTableAsksToRunAtOnce) {
  struct Case {
    bool Fast;
    bool CanRunWhilePlaying;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(c.Fast ? "fast" : "paced");
    TableSettings settings;
    settings.Fast = c.Fast;
    settings.StartAfterMs = 0;  // the computer takes every seat: the cards move without anyone
    std::ostringstream log, err;
    Table table(1, "PACE1", settings, 7, log, err, false);
    // A few frames in, at a player's pace the deal's cards are in flight and the next frame is 16 ms away.
    for (std::uint64_t now = 0; now <= 100; now += 20) {
      table.Advance(now, c.Fast ? 1 : 20000);
      ASSERT_TRUE(table.Started());
      EXPECT_EQ(table.CanRun(), c.CanRunWhilePlaying) << "at " << now << " ms";
    }
  }
}

TEST(PacedTable, APacedTableWaitsExactlyUntilItsNextFrame) {
  TableSettings settings;
  settings.StartAfterMs = 0;
  std::ostringstream log, err;
  Table table(1, "PACE1", settings, 7, log, err, false);
  table.Advance(0);
  ASSERT_TRUE(table.Ticking());
  // Run at odd moments, the table's frames stay on their 16 ms grid: the wait is what is left of the frame,
  // never nothing (a spinning server) and never more than a frame (a stalling one).
  for (std::uint64_t now : {5u, 16u, 20u, 31u, 47u, 50u, 64u, 100u}) {
    table.Advance(now);
    ASSERT_TRUE(table.Ticking()) << now;
    const std::uint64_t wait = table.UntilNextFrame(now);
    EXPECT_GE(wait, 1u) << "at " << now << " ms";
    EXPECT_LE(wait, 16u) << "at " << now << " ms";
    // Once the wait is over, a frame is due at once.
    EXPECT_EQ(table.UntilNextFrame(now + wait), 0u) << "at " << now << " ms";
  }
}

}  // namespace
}  // namespace quindora::net
