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

}  // namespace
}  // namespace quindora::net
