// Who may sit where at a table, and what each is told: the attacks of a person at the table with a second
// client (another seat's cards, a kept seat, a token worked out from one's own), names, pauses and the
// turn limit. The table alone, on a virtual clock: no sockets.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "game/game_main.h"
#include "legal_play.h"
#include "net/table_server.h"
#include "rules/card_module.h"

namespace quindora::net {
namespace {

// A table and the messages each of its connections was sent, by who they were for when sent.
struct TableRig {
  std::ostringstream log, err;
  Table table;
  std::uint64_t now = 0;
  std::map<int, std::vector<Message>> sent;  // by seat 0..3, watchers 4..7 (as the table addresses them)
  std::map<int, int> movedTo;                 // watchers seated: their new address
  std::set<int> playing;                      // the people whose turns this rig plays

  explicit TableRig(TableSettings settings) : table(1, "TEST42", settings, 11, log, err, false) {}

  static TableSettings Paced() {
    TableSettings s;
    s.StartAfterMs = 0;
    s.RejoinMs = 5000;
    return s;
  }

  Table::Seating Sit(const std::string& name, int seat = -1, Token token = {}) {
    Hello h;
    h.Code = "TEST42";
    h.Name = name;
    h.Seat = seat;
    h.Rejoin = token;
    const Table::Seating s = table.Sit(h, now);
    Take();
    if (s.Seat >= 0 && s.Seat < 4) playing.insert(s.Seat);
    return s;
  }
  void Take() {
    for (Table::Out& o : table.TakeOutbox()) {
      sent[o.Seat].push_back(o.Msg);
      if (o.MoveTo >= 0) {
        // From here on what the table sends to the seat is the watcher's too.
        movedTo[o.Seat] = o.MoveTo;
        playing.insert(o.MoveTo);
      }
    }
  }
  // Runs the table at a player's pace, playing the turns of the people it holds, until `done` or the
  // time runs out.
  bool Run(const std::function<bool()>& done, std::uint64_t forMs = 600000) {
    const std::uint64_t until = now + forMs;
    while (now < until) {
      now += 16;
      table.Advance(now);
      Take();
      if (const auto seat = table.AwaitedSeat(); seat && playing.contains(*seat)) {
        table.Receive(*seat, SomeLegalPlay(table.TrueGame(), *seat), now);
        Take();
      }
      if (done()) return true;
    }
    return false;
  }
  int Plays() const { return table.TrueGame().PlayedCount; }
  Token TokenOf(int seat) const {
    for (const Message& m : sent.at(seat)) {
      if (const auto* w = std::get_if<Welcome>(&m)) return w->Rejoin;
    }
    return {};
  }
  template <typename T>
  std::vector<T> All(int who) const {
    std::vector<T> out;
    if (!sent.contains(who)) return out;
    for (const Message& m : sent.at(who)) {
      if (const auto* t = std::get_if<T>(&m)) out.push_back(*t);
    }
    return out;
  }
};

// The old way of making tokens: one SplitMix stream per table, whose output step can be inverted.
std::uint64_t Unmix(std::uint64_t z) {
  const auto unshift = [](std::uint64_t v, int s) {  // undoes v ^= v >> s
    std::uint64_t x = v;
    for (int i = 0; i <= 64 / s; ++i) x = v ^ (x >> s);
    return x;
  };
  const auto inverse = [](std::uint64_t a) {
    std::uint64_t x = a;
    for (int i = 0; i < 6; ++i) x *= 2 - a * x;
    return x;
  };
  z = unshift(z, 31);
  z *= inverse(0x94D049BB133111EBull);
  z = unshift(z, 27);
  z *= inverse(0xBF58476D1CE4E5B9ull);
  z = unshift(z, 30);
  return z;
}
std::uint64_t Mix(std::uint64_t state) {
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
// The token the old generator would have given next, worked out from one's own.
Token NextOldToken(const Token& own) {
  std::uint64_t first = 0;
  for (int b = 0; b < 8; ++b) first |= static_cast<std::uint64_t>(own[b]) << (8 * b);
  std::uint64_t state = Unmix(first) + 0x9E3779B97F4A7C15ull;  // the state after the token's second half
  Token t{};
  for (int half = 0; half < 2; ++half) {
    state += 0x9E3779B97F4A7C15ull;
    const std::uint64_t r = Mix(state);
    for (int b = 0; b < 8; ++b) t[8 * half + b] = static_cast<std::uint8_t>(r >> (8 * b));
  }
  return t;
}

TEST(Seating, TheOldTokenInversionWorksOnTheOldGenerator) {
  // The attack itself is sound: on the old stream it finds the next token exactly.
  std::uint64_t state = 0x1234567;
  const auto make = [&] {
    Token t{};
    for (int half = 0; half < 2; ++half) {
      state += 0x9E3779B97F4A7C15ull;
      const std::uint64_t r = Mix(state);
      for (int b = 0; b < 8; ++b) t[8 * half + b] = static_cast<std::uint8_t>(r >> (8 * b));
    }
    return t;
  };
  const Token mine = make();
  EXPECT_EQ(NextOldToken(mine), make());
}

TEST(Seating, NoSecondClientGetsASeatItDidNotHoldWhenItsCardsWereDealt) {
  struct Attack {
    const char* name;
    // At a table where "Ann" holds seat 1 and "Bo" held seat 3 until he left mid-hand: the attacker's HELLO.
    std::function<Hello(TableRig&)> hello;
    int victim;  // the seat the attacker must not get now
  };
  const std::vector<Attack> attacks = {
      {"a second client at a computer seat", [](TableRig&) { return Hello{kProtocolVersion, "TEST42", "Ann", 0, {}}; }, 0},
      {"a kept seat by its number", [](TableRig&) { return Hello{kProtocolVersion, "TEST42", "Mallory", 3, {}}; }, 3},
      {"a kept seat by its person's name", [](TableRig&) { return Hello{kProtocolVersion, "TEST42", "Bo", -1, {}}; }, 3},
      {"a token worked out from one's own",
       [](TableRig& r) { return Hello{kProtocolVersion, "TEST42", "Ann", 3, NextOldToken(r.TokenOf(1))}; }, 3},
      {"a name that cleans to nothing",
       [](TableRig&) { return Hello{kProtocolVersion, "TEST42", "\x01\x02", 3, {}}; }, 3},
  };
  for (const Attack& a : attacks) {
    SCOPED_TRACE(a.name);
    TableRig r(TableRig::Paced());
    ASSERT_EQ(r.Sit("Ann", 1).Seat, 1);
    ASSERT_EQ(r.Sit("Bo", 3).Seat, 3);
    ASSERT_TRUE(r.Run([&] { return r.Plays() >= 5; }));
    r.table.Leave(3, r.now);
    r.playing.erase(3);
    r.Take();

    const Table::Seating s = r.table.Sit(a.hello(r), r.now);
    r.Take();
    EXPECT_NE(s.Seat, a.victim);
    if (s.Seat >= 0) {
      // Whoever came in watches: no DEAL with cards, no token.
      ASSERT_TRUE(IsWatcher(s.Seat));
      for (const Deal& d : r.All<Deal>(s.Seat)) EXPECT_TRUE(d.Cards.empty());
      const auto welcomes = r.All<Welcome>(s.Seat);
      ASSERT_EQ(welcomes.size(), 1u);
      EXPECT_TRUE(welcomes[0].Watching);
      EXPECT_EQ(welcomes[0].Rejoin, Token{});
    } else {
      ASSERT_TRUE(s.Why);
      EXPECT_TRUE(s.Why->Reason == RefuseReason::SeatTaken || s.Why->Reason == RefuseReason::TableFull)
          << s.Why->Text;
    }
  }
}

TEST(Seating, AWatcherSitsDownAtTheNextDealAndIsDealtOnlyFromThen) {
  TableRig r(TableRig::Paced());
  ASSERT_EQ(r.Sit("Ann", 1).Seat, 1);
  ASSERT_TRUE(r.Run([&] { return r.Plays() >= 2; }));
  const Table::Seating s = r.Sit("Cy", 2);
  ASSERT_EQ(s.Seat, WatcherOf(2));
  // Ann hears that Cy watches.
  const auto notices = r.All<Notice>(1);
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(NoticeText(notices.back()), "Cy watches and sits down at the next deal");

  ASSERT_TRUE(r.Run([&] { return r.movedTo.contains(WatcherOf(2)); }));
  EXPECT_EQ(r.movedTo[WatcherOf(2)], 2);
  EXPECT_EQ(r.Plays(), 12) << "seated at the second round's deal, with every hand empty";
  // Until then: the table's cards and the plays, never a card of the seat.
  for (const Deal& d : r.All<Deal>(WatcherOf(2))) EXPECT_TRUE(d.Cards.empty());
  const auto welcomes = r.All<Welcome>(WatcherOf(2));
  ASSERT_EQ(welcomes.size(), 2u);
  EXPECT_FALSE(welcomes[1].Watching);
  EXPECT_NE(welcomes[1].Rejoin, Token{});
  EXPECT_EQ(NoticeText(r.All<Notice>(1).back()), "Cy sits down at the table");
  // From the deal on its own cards come, and its turns are its own.
  ASSERT_TRUE(r.Run([&] { return r.All<Deal>(2).size() >= 1 && r.Plays() >= 16; }));
  const auto deals = r.All<Deal>(2);
  ASSERT_FALSE(deals.empty());
  EXPECT_EQ(deals[0].Round, 2);
  EXPECT_EQ(deals[0].Cards.size(), 3u);
}

TEST(Seating, AKeptSeatGoesToAnotherOnlyAfterTheRejoinTime) {
  TableRig r(TableRig::Paced());
  ASSERT_EQ(r.Sit("Ann", 1).Seat, 1);
  ASSERT_EQ(r.Sit("Bo", 3).Seat, 3);
  ASSERT_TRUE(r.Run([&] { return r.Plays() >= 3; }));
  r.table.Leave(3, r.now);
  r.playing.erase(3);
  EXPECT_FALSE(r.Sit("Cy", 3).Why == std::nullopt) << "kept for Bo";
  ASSERT_TRUE(r.Run([] { return false; }, 5100) == false);  // the rejoin time passes
  const Table::Seating s = r.Sit("Cy", 3);
  ASSERT_EQ(s.Seat, WatcherOf(3));
  ASSERT_TRUE(r.Run([&] { return r.movedTo.contains(WatcherOf(3)); }));
  EXPECT_EQ(NoticeText(r.All<Notice>(1).back()), "Cy takes Bo's seat");
  // Bo's token no longer takes it.
  const Table::Seating late = r.Sit("Bo", 3, r.TokenOf(3));
  EXPECT_NE(late.Seat, 3);
}

TEST(Seating, ATokenTakesItsSeatBackAtOnceAndIsMadeAfresh) {
  TableRig r(TableRig::Paced());
  ASSERT_EQ(r.Sit("Ann", 1).Seat, 1);
  ASSERT_TRUE(r.Run([&] { return r.Plays() >= 3; }));
  const Token first = r.TokenOf(1);
  r.sent[1].clear();
  // The server has not seen the old connection drop: the token is taken all the same.
  const Table::Seating back = r.Sit("Ann", -1, first);
  ASSERT_EQ(back.Seat, 1);
  const auto welcomes = r.All<Welcome>(1);
  ASSERT_EQ(welcomes.size(), 1u);
  EXPECT_NE(welcomes[0].Rejoin, first);
  EXPECT_NE(welcomes[0].Rejoin, Token{});
  // Its own cards of the hand come again.
  EXPECT_FALSE(r.All<Deal>(1).empty());
  EXPECT_EQ(r.All<Deal>(1)[0].Cards.size(), 3u);
  // That WELCOME may be lost with an attempt given up: until Ann is heard from, the token she came back
  // with takes the seat again; once she is, neither of the old tokens does.
  const Token second = welcomes[0].Rejoin;
  ASSERT_EQ(r.Sit("Ann", -1, first).Seat, 1);
  ASSERT_EQ(r.table.Receive(1, Next{}, r.now), std::nullopt);
  for (const Token& old : {first, second}) EXPECT_NE(r.Sit("Ann", 1, old).Seat, 1);
}

TEST(Seating, NamesAreUniqueAndNeverTheComputers) {
  struct Case {
    std::vector<std::string> asked;
    std::vector<std::string> given;
  };
  const std::vector<Case> cases = {
      {{"Ann", "ann"}, {"Ann", "ann 2"}},
      {{"Ann", "Ann", "Ann"}, {"Ann", "Ann 2", "Ann 3"}},
      {{"", "\x01"}, {"Player 1", "Player 2"}},
      {{"computer", "COMPUTER"}, {"Player 1", "Player 2"}},
      {{"Sixteen letters!", "Sixteen letters!"}, {"Sixteen letters!", "Sixteen letter 2"}},
      {{"Player 2", ""}, {"Player 2", "Player 2 2"}},
      // Accented and Greek capitals compare as their small letters; the final sigma as sigma.
      {{"\xC3\x89lodie", "\xC3\xA9LODIE"}, {"\xC3\x89lodie", "\xC3\xA9LODIE 2"}},
      {{"\xCE\x9D\xCE\x99\xCE\x9A\xCE\x9F\xCE\xA3", "\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xBF\xCF\x82"},
       {"\xCE\x9D\xCE\x99\xCE\x9A\xCE\x9F\xCE\xA3", "\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xBF\xCF\x82 2"}},
      // Sixteen two-byte letters: the number added replaces whole letters, never half of one.
      {{"\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1",
        "\xCE\x91\xCE\x91\xCE\x91\xCE\x91\xCE\x91\xCE\x91\xCE\x91\xCE\x91\xCE\x91\xCE\x91\xCE\x91\xCE\x91\xCE\x91\xCE\x91\xCE\x91\xCE\x91"},
       {"\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1",
        "\xCE\x91\xCE\x91\xCE\x91\xCE\x91\xCE\x91\xCE\x91\xCE\x91\xCE\x91\xCE\x91\xCE\x91\xCE\x91\xCE\x91\xCE\x91\xCE\x91 2"}},
  };
  for (const Case& c : cases) {
    TableRig r(TableRig::Paced());
    std::vector<std::string> given;
    for (std::size_t i = 0; i < c.asked.size(); ++i) ASSERT_EQ(r.Sit(c.asked[i], static_cast<int>(i)).Seat, static_cast<int>(i));
    for (std::size_t i = 0; i < c.asked.size(); ++i) given.push_back(r.All<Seats>(0).back().Seat[i].Name);
    EXPECT_EQ(given, c.given) << c.asked[0];
  }
}

TEST(Seating, PausesEndWithTheirPersonOrTheirTimeAndCannotBeFlooded) {
  struct Case {
    const char* name;
    std::function<void(TableRig&)> act;
    bool resumedByItself;
  };
  const std::vector<Case> cases = {
      {"the person who paused leaves", [](TableRig& r) { r.table.Leave(1, r.now); }, true},
      {"the longest pause passes", [](TableRig& r) { r.Run([] { return false; }, 2100); }, true},
      {"another person leaves", [](TableRig& r) { r.table.Leave(3, r.now); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableSettings settings = TableRig::Paced();
    settings.MaxPauseMs = 2000;
    TableRig r(settings);
    ASSERT_EQ(r.Sit("Ann", 1).Seat, 1);
    ASSERT_EQ(r.Sit("Bo", 3).Seat, 3);
    ASSERT_TRUE(r.Run([&] { return r.Plays() >= 2; }));
    r.table.Receive(1, Pause{}, r.now);
    r.Take();
    r.now += 10;
    c.act(r);
    r.Take();
    const auto resumed = r.All<Resumed>(3).size() + r.All<Resumed>(1).size();
    if (c.resumedByItself) {
      ASSERT_EQ(r.All<Resumed>(3).size(), 1u);
      EXPECT_EQ(r.All<Resumed>(3)[0].Name, "");
    } else {
      EXPECT_EQ(resumed, 0u);
    }
  }

  // A thousand PAUSE and RESUME in a second reach the others as at most two messages.
  TableRig r(TableRig::Paced());
  ASSERT_EQ(r.Sit("Ann", 1).Seat, 1);
  ASSERT_EQ(r.Sit("Bo", 3).Seat, 3);
  ASSERT_TRUE(r.Run([&] { return r.Plays() >= 1; }));
  for (int i = 0; i < 1000; ++i) {
    r.table.Receive(1, Pause{}, r.now + i);
    r.table.Receive(1, Resume{}, r.now + i);
  }
  r.Take();
  EXPECT_LE(r.All<Paused>(3).size() + r.All<Resumed>(3).size(), 2u);
}

TEST(Seating, AFrozenPersonsTurnIsPlayedByTheComputerAfterTheLimit) {
  TableSettings settings = TableRig::Paced();
  settings.TurnLimitMs = 3000;
  TableRig r(settings);
  ASSERT_EQ(r.Sit("Ann", 1).Seat, 1);
  ASSERT_EQ(r.Sit("Bo", 3).Seat, 3);
  r.playing.erase(3);  // Bo never plays
  const auto boOnTurn = [&] { return r.table.AwaitedSeat() == 3; };
  ASSERT_TRUE(r.Run(boOnTurn));
  const int before = r.Plays();
  const std::uint64_t since = r.now;
  // Paused for a while: the turn's clock stops.
  r.table.Receive(1, Pause{}, r.now);
  r.Run([] { return false; }, 5000);
  r.table.Receive(1, Resume{}, r.now);
  r.Take();
  ASSERT_TRUE(r.Run([&] { return r.Plays() > before; }, 10000));
  const std::uint64_t waited = r.now - since;
  EXPECT_GE(waited, 5000u + 3000u);
  EXPECT_LE(waited, 5000u + 3000u + 2000u);
  EXPECT_EQ(NoticeText(r.All<Notice>(1).back()), "Time is up: the computer played for Bo");
  // Bo keeps his seat, and his late play for that turn is ignored, not refused.
  EXPECT_EQ(r.All<Seats>(1).back().Seat[3].Who, Holder::Person);
  EXPECT_EQ(r.table.Receive(3, Play{r.table.TrueGame().HandCodes[3][0], {}}, r.now), std::nullopt);
}

TEST(Seating, TheOthersAreToldOnceWhomTheTableWaitsForWhenTheirConnectionIsSilent) {
  // Seat 0 is the one whose turn the game itself waits for in its own way: each silent seat is awaited alike.
  for (const int silent : {3, 0}) {
    SCOPED_TRACE("the silent seat " + std::to_string(silent));
    const int other = silent == 0 ? 2 : 1;
    TableRig r(TableRig::Paced());
    ASSERT_EQ(r.Sit("Ann", other).Seat, other);
    ASSERT_EQ(r.Sit("Bo", silent).Seat, silent);
    r.playing.erase(silent);
    ASSERT_TRUE(r.Run([&] { return r.table.AwaitedSeat() == silent; }));
    r.sent[other].clear();
    r.table.SeatSilent(silent, true);
    r.table.SeatSilent(silent, true);
    r.Take();
    const auto told = r.All<Notice>(other);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(NoticeText(told[0]), "Waiting for Bo...");
    EXPECT_TRUE(r.All<Notice>(silent).empty()) << "Bo is not told of himself";
  }
}

TEST(Seating, TheFreeSeatsCountWhatANewcomerCouldTake) {
  TableRig r(TableRig::Paced());
  EXPECT_EQ(r.table.FreeSeats(r.now), 4);
  r.Sit("Ann", 1);
  EXPECT_EQ(r.table.FreeSeats(r.now), 3);
  r.Sit("Bo", 3);
  ASSERT_TRUE(r.Run([&] { return r.Plays() >= 1; }));
  r.table.Leave(3, r.now);
  EXPECT_EQ(r.table.FreeSeats(r.now), 2) << "kept for Bo";
  r.Sit("Cy", 2);
  EXPECT_EQ(r.table.FreeSeats(r.now), 1) << "promised to the watcher";
}

}  // namespace
}  // namespace quindora::net
