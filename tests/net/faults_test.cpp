// Hostile and unlucky peers against a table on loopback: each is refused or replaced by the computer, and
// the table plays its match to the end with every other picture still agreeing with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>

#include "net_harness.h"
#include "rules/card_module.h"

namespace quindora::net::testing {
namespace {

bool GotRefusal(const BotClient& b, RefuseReason reason) {
  return std::any_of(b.Received.begin(), b.Received.end(), [&](const Message& m) {
    const auto* r = std::get_if<Refused>(&m);
    return r != nullptr && r->Reason == reason;
  });
}

bool GotNotice(const BotClient& b, const std::string& part) {
  return std::any_of(b.Received.begin(), b.Received.end(), [&](const Message& m) {
    const auto* n = std::get_if<Notice>(&m);
    return n != nullptr && NoticeText(*n).find(part) != std::string::npos;
  });
}

// Three well-behaved computer clients and one more peer that the case makes trouble with.
struct FaultTable {
  std::ostringstream log, err;
  TableHost host;
  std::vector<std::unique_ptr<BotClient>> good;
  BotClient odd;

  static ServeOptions Options() {
    ServeOptions o = FastTable(3);
    o.Limits.SilenceMs = 1000;
    o.Limits.HelloTimeoutMs = 300;
    o.Table.RejoinMs = 5000;
    o.Table.StartAfterMs = 300;  // so that a table whose fourth peer is refused still plays
    return o;
  }
  FaultTable() : host(Options(), log, err) {
    std::string error;
    EXPECT_TRUE(host.Open(error)) << error;
    for (int i = 0; i < 3; ++i) {
      good.push_back(std::make_unique<BotClient>());
      EXPECT_TRUE(good.back()->Join(host.Port(), "TEST42", "good" + std::to_string(i), i));
    }
  }
  std::vector<BotClient*> All(std::vector<BotClient*> more = {}) {
    std::vector<BotClient*> all = {&odd};
    for (auto& b : good) all.push_back(b.get());
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }
  bool Run(const std::function<bool()>& done, int limitMs = 20000, std::vector<BotClient*> more = {}) {
    return RunUntil(host, All(more), done, limitMs);
  }
  int TruePlays() { return host.TableAt(0).TrueGame().PlayedCount; }
};

struct FaultCase {
  const char* name;
  // Makes the trouble; returns false when the set-up itself failed.
  std::function<bool(FaultTable&)> act;
  std::optional<RefuseReason> refusal;  // what the odd peer is told, if it is refused
};

// The odd peer sits at seat 3 as a computer client and plays until the table is well into the first hand.
bool SitAndPlayAWhile(FaultTable& t) {
  if (!t.odd.Join(t.host.Port(), "TEST42", "odd", 3)) return false;
  return t.Run([&] { return t.TruePlays() >= 5; });
}

// The odd peer's next play, held back and changed before it goes out.
bool SendChangedPlay(FaultTable& t, const std::function<void(Play&, const Game&)>& change) {
  if (!SitAndPlayAWhile(t)) return false;
  t.odd.Hold = true;
  if (!t.Run([&] { return !t.odd.Held.empty(); })) return false;
  for (Message& m : t.odd.Held) {
    if (auto* p = std::get_if<Play>(&m)) change(*p, t.host.TableAt(0).TrueGame());
    t.odd.Link().Send(m);
  }
  return true;
}

bool SendRaw(FaultTable& t, std::vector<std::uint8_t> bytes) {
  if (!SitAndPlayAWhile(t)) return false;
  t.odd.Link().SendBytes(bytes);
  return true;
}

TEST(NetFaults, TheTableGoesOnWhateverOnePeerDoes) {
  const std::vector<FaultCase> cases = {
      {"a client killed in the middle of a hand",
       [](FaultTable& t) {
         if (!SitAndPlayAWhile(t)) return false;
         t.odd.Kill();
         return true;
       },
       std::nullopt},
      {"a client that leaves", [](FaultTable& t) {
         if (!SitAndPlayAWhile(t)) return false;
         t.odd.Leave();
         return true;
       },
       std::nullopt},
      {"garbage bytes", [](FaultTable& t) { return SendRaw(t, {0x42, 0x13, 0x37}); }, RefuseReason::BadMessage},
      {"a message longer than the limit",
       [](FaultTable& t) {
         std::vector<std::uint8_t> big(kMaxMessageSize + 100, 0x20);
         big[0] = 0x8B;
         return SendRaw(t, big);
       },
       RefuseReason::BadMessage},
      {"a server's message from a client", [](FaultTable& t) { return SendRaw(t, Encode(Turn{1})); },
       RefuseReason::BadMessage},
      {"an out-of-turn play",
       [](FaultTable& t) {
         if (!SitAndPlayAWhile(t)) return false;
         // Sent as soon as seat 3 has just played: three other seats come first.
         t.odd.Hold = true;
         if (!t.Run([&] { return !t.odd.Held.empty(); })) return false;
         t.odd.Link().Send(t.odd.Held.front());
         t.odd.Link().Send(t.odd.Held.front());
         return true;
       },
       RefuseReason::IllegalPlay},
      {"a card the seat does not hold",
       [](FaultTable& t) {
         return SendChangedPlay(t, [](Play& p, const Game& g) {
           for (int c = 0; c < 52; ++c) {
             const auto hand = std::span<const int>(g.HandCodes[3].data(), g.HandCount[3]);
             if (Card_Module::InPack(c) && std::find(hand.begin(), hand.end(), c) == hand.end()) {
               p.Card = c;
               p.Taken.clear();
               return;
             }
           }
         });
       },
       RefuseReason::IllegalPlay},
      {"an illegal capture",
       [](FaultTable& t) {
         return SendChangedPlay(t, [](Play& p, const Game& g) {
           if (!p.Taken.empty()) {
             p.Taken.clear();  // it could take, so it must
           } else if (g.TableCodeCount > 0) {
             p.Taken = {g.TableCodes[0]};  // nothing adds up to it, so nothing may be taken
           }
         });
       },
       RefuseReason::IllegalPlay},
      {"a wrong table code", [](FaultTable& t) { return t.odd.Join(t.host.Port(), "NOPE99", "odd"); },
       RefuseReason::WrongCode},
      {"another protocol version",
       [](FaultTable& t) {
         t.odd.SendHello = false;
         if (!t.odd.Join(t.host.Port(), "TEST42", "odd")) return false;
         if (!t.Run([&] { return t.odd.Link().Connected(); })) return false;
         Hello h;
         h.Version = kProtocolVersion + 1;
         h.Code = "TEST42";
         t.odd.Link().Send(h);
         return true;
       },
       RefuseReason::OtherVersion},
      {"a peer that never says HELLO",
       [](FaultTable& t) {
         t.odd.SendHello = false;
         return t.odd.Join(t.host.Port(), "TEST42", "odd");
       },
       RefuseReason::TimedOut},
      {"a seat that is taken",
       [](FaultTable& t) {
         if (!t.Run([&] { return t.good[0]->Mirror().Seat() == 0; })) return false;
         return t.odd.Join(t.host.Port(), "TEST42", "odd", 0);
       },
       RefuseReason::SeatTaken},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    FaultTable t;
    ASSERT_TRUE(c.act(t)) << t.err.str();
    ASSERT_TRUE(t.Run([&] { return t.host.AllFinished(); })) << "the match did not end; " << t.err.str();
    if (c.refusal) {
      EXPECT_TRUE(GotRefusal(t.odd, *c.refusal));
      EXPECT_TRUE(t.Run([&] { return t.odd.Closed; }, 3000)) << "the refused peer is still connected";
    }
    for (auto& b : t.good) {
      EXPECT_EQ(b->Mirror().Desyncs(), 0);
      EXPECT_GT(b->Mirror().Checked(), 36);
    }
    if (t.odd.Mirror().Seat() == 3) {
      EXPECT_TRUE(GotNotice(*t.good[0], "left; the computer plays their seat"));
    }
  }
}

TEST(NetFaults, AClientCutOffComesBackWithItsTokenAndCatchesUp) {
  FaultTable t;
  ASSERT_TRUE(SitAndPlayAWhile(t));
  const Token token = t.odd.Mirror().RejoinToken();
  t.odd.Kill();
  // The computer goes on for the gone seat once the server notices the silence.
  const int before = t.TruePlays();
  ASSERT_TRUE(t.Run([&] { return t.TruePlays() >= before + 6; }));
  BotClient back;
  ASSERT_TRUE(back.Join(t.host.Port(), "TEST42", "someone else", -1, token));
  ASSERT_TRUE(t.Run([&] { return t.host.AllFinished(); }, 20000, {&back}));
  EXPECT_EQ(back.Mirror().Seat(), 3);
  EXPECT_EQ(back.Mirror().Desyncs(), 0);
  EXPECT_GT(back.Mirror().Checked(), 36);
  EXPECT_TRUE(GotNotice(*t.good[0], "is back"));
}

TEST(NetFaults, APersonStartingAgainWithoutTheTokenDoesNotGetTheKeptSeat) {
  FaultTable t;
  ASSERT_TRUE(SitAndPlayAWhile(t));
  t.odd.Leave();
  ASSERT_TRUE(t.Run([&] {
    const auto& r = t.good[0]->Received;
    const auto* seats = r.empty() ? nullptr : std::get_if<Seats>(&r.back());
    for (auto it = r.rbegin(); it != r.rend() && seats == nullptr; ++it) seats = std::get_if<Seats>(&*it);
    return seats != nullptr && seats->Seat[3].Who == Holder::Away;
  }));
  // Neither the name nor the seat's number takes it: only the token would, and the table is full.
  for (int seat : {-1, 3}) {
    BotClient again;
    ASSERT_TRUE(again.Join(t.host.Port(), "TEST42", "odd", seat));
    ASSERT_TRUE(t.Run([&] { return again.Closed; }, 5000, {&again}));
    EXPECT_NE(again.Mirror().Seat(), 3);
    EXPECT_TRUE(GotRefusal(again, seat < 0 ? RefuseReason::TableFull : RefuseReason::SeatTaken)) << again.Refusal;
  }
}

TEST(NetFaults, TheOthersAreToldWhomTheTableWaitsForFromFiveSecondsIntoASilentTurnUntilItMovesOn) {
  // Each seat in turn goes silent on its turn, at a player's pace on the real clock.
  for (const int silent : {0, 2}) {
    SCOPED_TRACE("the silent seat " + std::to_string(silent));
    std::ostringstream log, err;
    ServeOptions serve = FastTable(5);
    serve.Table.Fast = false;
    serve.Table.StopAfterMatches = 0;
    TableHost host(serve, log, err);
    std::string error;
    ASSERT_TRUE(host.Open(error)) << error;
    std::vector<std::unique_ptr<BotClient>> bots;
    std::vector<BotClient*> all;
    for (int s = 0; s < 4; ++s) {
      bots.push_back(std::make_unique<BotClient>());
      ASSERT_TRUE(bots.back()->Join(host.Port(), "TEST42", "P" + std::to_string(s), s));
      all.push_back(bots.back().get());
    }
    bots[silent]->Hold = true;  // its plays stay with it; its connection still answers
    ASSERT_TRUE(RunUntil(host, all, [&] { return host.TableAt(0).AwaitedSeat() == silent; }, 30000));
    const auto told = [&] {
      const auto& r = bots[(silent + 1) % 4]->Received;
      return std::any_of(r.begin(), r.end(), [](const Message& m) {
        const auto* n = std::get_if<Notice>(&m);
        return n != nullptr && n->Code == NoticeCode::WaitingFor;
      });
    };
    ASSERT_FALSE(told());
    std::vector<BotClient*> others;
    for (int s = 0; s < 4; ++s) {
      if (s != silent) others.push_back(bots[s].get());
    }
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunUntil(host, others, told, 12000));
    const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(after.count(), 4000);
    EXPECT_LE(after.count(), 6500);
    // The words stand in the others' windows while the table waits, and go once it moves on.
    const std::string waiting = "Waiting for P" + std::to_string(silent) + "...";
    EXPECT_EQ(bots[(silent + 1) % 4]->Mirror().AwaitedSilent(), waiting);
    (void)RunUntil(host, others, [] { return false; }, 1500);  // a while later
    EXPECT_EQ(bots[(silent + 1) % 4]->Mirror().AwaitedSilent(), waiting);
    bots[silent]->Hold = false;
    for (const Message& m : bots[silent]->Held) bots[silent]->Link().Send(m);
    ASSERT_TRUE(RunUntil(host, all, [&] { return !bots[(silent + 1) % 4]->Mirror().AwaitedSilent(); }, 10000));
  }
}

}  // namespace
}  // namespace quindora::net::testing
