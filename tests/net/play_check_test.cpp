// The table's check of a remote play: the card in the seat's hand and a capture the rules allow, never a
// wrong capture put right.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "net/table_server.h"

namespace quindora::net {
namespace {

// A card of value 1..10 (8, 9, 10: the jack, queen and king) and suit 0..3, as its code.
constexpr int Card(int rank, int suit) { return (rank <= 7 ? rank - 1 : rank + 2) * 4 + suit; }

Game TableOf(const std::vector<int>& hand, const std::vector<int>& table, bool aces = true) {
  Game g;
  g.AcesMode = aces;
  for (std::size_t i = 0; i < hand.size(); ++i) g.HandCodes[2][i] = hand[i];
  g.HandCount[2] = static_cast<int>(hand.size());
  for (std::size_t i = 0; i < table.size(); ++i) g.TableCodes[i] = table[i];
  g.TableCodeCount = static_cast<int>(table.size());
  return g;
}

TEST(PlayCheck, OnlyPlaysTheRulesAllowPass) {
  struct Case {
    const char* what;
    std::vector<int> table;
    Play play;
    bool aces;
    std::optional<std::string> refusal;  // a part of the reason
  };
  const int five = Card(5, 0), two = Card(2, 1), three = Card(3, 2), fiveH = Card(5, 2), king = Card(10, 3);
  const int ace = Card(1, 0), four = Card(4, 1);
  const std::vector<Case> cases = {
      {"a single match", {two, fiveH}, {five, {fiveH}}, true, std::nullopt},
      {"a sum where no single card matches", {two, three, king}, {five, {two, three}}, true, std::nullopt},
      {"a lay-down that can take nothing", {king, four}, {five, {}}, true, std::nullopt},
      {"the ace takes the whole table", {two, king}, {ace, {two, king}}, true, std::nullopt},
      {"the ace in velmo takes only an ace", {two, king}, {ace, {}}, false, std::nullopt},
      {"a card not in the hand", {two}, {Card(6, 3), {}}, true, "not in your hand"},
      {"a taken card not on the table", {two, three}, {five, {two, Card(3, 0)}}, true, "not on the table"},
      {"a lay-down when a capture is there", {two, three}, {five, {}}, true, "must"},
      {"a lay-down when four cards add up", {ace, Card(1, 1), Card(1, 2), two}, {five, {}}, true, "must"},
      {"a sum while a single card matches", {two, three, fiveH}, {five, {two, three}}, true, "alone"},
      {"cards that do not add up", {two, king}, {five, {two}}, true, "add up"},
      {"the ace taking part of the table", {two, king}, {ace, {two}}, true, "whole table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Game g = TableOf({five, ace, Card(9, 0)}, c.table, c.aces);
    const std::optional<std::string> why = RefusePlay(g, 2, c.play);
    if (c.refusal) {
      ASSERT_TRUE(why);
      EXPECT_NE(why->find(*c.refusal), std::string::npos) << *why;
    } else {
      EXPECT_FALSE(why) << *why;
    }
  }
}

// START begins a served table whoever at it sends it, a hosted one only from its host at seat 0: a joiner
// cannot deal the host's table before the host is ready.
TEST(TableStart, AHostedTableStartsOnlyForItsHost) {
  struct Case {
    bool hosted;
    int from;
    bool starts;
  };
  for (const Case c : {Case{false, 1, true}, Case{true, 1, false}, Case{true, 2, false}, Case{true, 0, true}}) {
    SCOPED_TRACE(::testing::Message() << "hosted " << c.hosted << ", START from seat " << c.from);
    TableSettings settings;
    settings.Hosted = c.hosted;
    settings.Fast = true;
    std::ostringstream log, err;
    Table table(1, "ABC123", settings, 7, log, err, false);
    for (int seat = 0; seat < 3; ++seat) {
      Hello hello;
      hello.Code = "ABC123";
      hello.Name = "p" + std::to_string(seat);
      hello.Seat = seat;
      ASSERT_EQ(table.Sit(hello, 0).Seat, seat);
    }
    EXPECT_FALSE(table.Receive(c.from, Start{}, 10).has_value());
    EXPECT_EQ(table.Started(), c.starts);
  }
}

}  // namespace
}  // namespace quindora::net
