// A person's play that reaches the table after the computer has played that turn for them (the turn
// limit ran out while the play was on its way): the table tells the hand again to that seat, and the
// seat's picture goes on in step with the table. The table and the seat's mirror in one process, on a
// virtual clock, with the seat's plays held back on their way to the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "game/simulator.h"
#include "net/table_mirror.h"
#include "legal_play.h"
#include "net/table_server.h"

namespace quindora::net {
namespace {

constexpr int kAnn = 1;  // played by the test at once
constexpr int kBo = 3;   // a computer-played mirror whose plays are held until the table played for him

TEST(LatePlay, AnOverrunPlayTheTableDidNotTakeIsUndoneByTheHandToldAgain) {
  // Whether the late card differs from the computer's depends on the deal: a few tables are tried, and
  // the test counts only those where one did.
  int undone = 0;
  for (std::uint64_t seed = 1; seed <= 6 && undone < 2; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::ostringstream log, err;
    TableSettings settings;
    settings.StartAfterMs = 0;
    settings.RejoinMs = 5000;
    settings.TurnLimitMs = 2000;
    Table table(1, "TEST42", settings, seed, log, err, false);
    std::uint64_t now = 0;
    Hello ann;
    ann.Code = "TEST42";
    ann.Name = "Ann";
    ann.Seat = kAnn;
    ASSERT_EQ(table.Sit(ann, now).Seat, kAnn);
    Hello bo = ann;
    bo.Name = "Bo";
    bo.Seat = kBo;
    ASSERT_EQ(table.Sit(bo, now).Seat, kBo);

    MirrorOptions options;
    options.Bot = true;
    options.BotLevel = AiLevel::Expert;  // another mind than the table's computer, so their cards may differ
    TableMirror mirror(options);
    SimServices services(seed, err);

    std::vector<Message> held;  // Bo's play, on its way
    bool told = false;          // the table played for Bo while his play was held
    int retold = 0;
    int desyncsWhenRetold = 0;
    int checkedWhenRetold = 0;
    bool handEnded = false;
    bool secondHand = false;
    std::uint64_t ahead = 0;  // how far the mirror's clock ran ahead to lay out a hand told again
    const auto send = [&](std::vector<Message> sent) {
      for (Message& m : sent) {
        // Held until the hand has been told again once; after that Bo's plays go straight on.
        if (std::holds_alternative<Play>(m) && retold == 0) {
          held.push_back(std::move(m));
        } else {
          table.Receive(kBo, m, now);
        }
      }
    };
    for (int frame = 0; frame < 200000 && !secondHand; ++frame) {
      now += 16;
      services.now = now + ahead;
      table.Advance(now);
      for (const Table::Out& o : table.TakeOutbox()) {
        if (o.Seat != kBo) continue;
        mirror.Receive(o.Msg);
        if (std::holds_alternative<HandEnd>(o.Msg)) handEnded = true;
        if (const auto* d = std::get_if<Deal>(&o.Msg); d != nullptr && d->Round == 1 && handEnded) secondHand = true;
        if (const auto* p = std::get_if<Played>(&o.Msg); p != nullptr && p->Seat == kBo && !held.empty()) {
          told = true;
        }
      }
      if (mirror.TakeRetold()) {
        ++retold;
        desyncsWhenRetold = mirror.Desyncs();
        checkedWhenRetold = mirror.Checked();
        // As the game's window does: the hand told again is laid out at once, on a clock running ahead.
        for (int n = 0; n < 100000 && !mirror.Blocked(); ++n) {
          ahead += 16;
          services.now = now + ahead;
          GameMain::InputSnapshot input;
          mirror.Frame(services, input);
          send(mirror.TakeOutgoing());
        }
      }
      if (table.AwaitedSeat() == kAnn) table.Receive(kAnn, SomeLegalPlay(table.TrueGame(), kAnn), now);
      // The held play arrives once the table has played the turn for Bo.
      if (told) {
        for (const Message& m : held) table.Receive(kBo, m, now);
        held.clear();
        told = false;
      }
      GameMain::InputSnapshot input;
      mirror.Frame(services, input);
      send(mirror.TakeOutgoing());
    }
    ASSERT_TRUE(secondHand) << "the first hand ended and the next was dealt";
    // The expert thinks past the limit now and then too: each time its card differs, the hand is told again.
    EXPECT_LE(mirror.Desyncs(), retold) << "only the play that differed, once each time";
    EXPECT_EQ(mirror.Desyncs(), desyncsWhenRetold) << "no play or score differs once the hand was told again";
    EXPECT_GT(mirror.Checked(), checkedWhenRetold) << "plays and the hand's end were compared after it";
    if (retold > 0) ++undone;
  }
  EXPECT_GE(undone, 1) << "at least one table where a late card differed from the computer's";
}

}  // namespace
}  // namespace quindora::net
