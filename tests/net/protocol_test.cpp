// The protocol's bytes: every message survives its encoding, and malformed bytes are refused.
#include "net/protocol.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace quindora::net {
namespace {

using Bytes = std::vector<std::uint8_t>;

Token SomeToken() {
  Token t{};
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(i * 17 + 3);
  return t;
}

TEST(Protocol, EveryMessageDecodesToWhatWasEncoded) {
  const std::vector<Message> messages = {
      Hello{kProtocolVersion, "AB12CD", "Ann", 2, SomeToken()},
      Hello{kProtocolVersion, "X", "", -1, {}},
      Play{25, {0, 4, 13}},
      Play{1, {}},
      Start{}, Next{}, Pause{}, Resume{}, Leave{},
      Welcome{3, SomeToken(), "AB12CD", false, Level::Strong, false, 15000},
      Welcome{1, {}, "AB12CD", true, Level::Expert, true, 7500},  // a watcher: no token
      Refused{RefuseReason::WrongCode, "wrong table code"},
      Seats{{SeatInfo{"Ann", Holder::Person}, SeatInfo{"", Holder::Computer}, SeatInfo{"Bo", Holder::Away},
             SeatInfo{"Cy", Holder::Waiting}},
            true},
      Deal{7, 1, 1, {0, 5, 26}, {2, 3, 51, 40}, 24, 12, 19},
      Deal{7, 1, 3, {9, 10, 11}, {}, 0, 12, 19},
      Deal{7, 1, 1, {}, {2, 3, 51, 40}, 24, 12, 19},  // a watcher's: the table's cards only
      Turn{2},
      Played{1, 27, {3, 24}, true, 36, 0xDEADBEEF},
      HandEnd{4, SideScore{22, 6, 1, 70, 2, 6}, SideScore{18, 4, 0, 64, 1, 1}, 21, 9, true},
      MatchEnd{21, 9},
      Paused{"Ann"}, Resumed{"Bo"}, Resumed{""},
      Notice{NoticeCode::Left, "Bo", ""}, Notice{NoticeCode::TakesSeat, "Cy", "Bo"},
      TableEnded{EndReason::ServerStopped, "the server stopped"}, TableEnded{EndReason::HostLeft, ""},
  };
  for (const Message& m : messages) {
    const Bytes bytes = Encode(m);
    EXPECT_LE(bytes.size(), kMaxMessageSize);
    const Decoded d = Decode(bytes);
    ASSERT_TRUE(d.Msg) << "message " << m.index() << ": " << d.Error;
    EXPECT_EQ(*d.Msg, m) << "message " << m.index();
    EXPECT_EQ(FromClient(m), bytes[0] < 0x80);
  }
}

Bytes With(Bytes b, std::size_t at, std::uint8_t value) {
  b.at(at) = value;
  return b;
}

TEST(Protocol, MalformedBytesAreRefused) {
  const Bytes play = Encode(Play{25, {0, 4}});           // 02 19 02 00 04
  const Bytes deal = Encode(Deal{1, 0, 1, {0, 1, 2}, {3, 5, 6, 7}, 24, 0, 0});
  const Bytes played = Encode(Played{1, 27, {3}, false, 5, 1});
  const Bytes notice = Encode(Notice{NoticeCode::Back, "hi", ""});  // 8B 02 02 'h' 'i' 00
  Bytes longEnd = {0x8C, 1, 200};
  longEnd.resize(3 + 200, 'a');
  longEnd.push_back('a');  // one byte past the text's length
  const Bytes welcome = Encode(Welcome{0, {}, "A", true, Level::Normal, true, 1000});  // watching at byte 22
  Bytes oversized(kMaxMessageSize + 1, 0);
  oversized[0] = 0x8B;
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"unknown type", {0x42}},
      {"unknown type beside the server's", {0x8D}},
      {"cut short", Bytes(play.begin(), play.end() - 1)},
      {"bytes after the end", [&] { Bytes b = play; b.push_back(0); return b; }()},
      {"an eight: a code that is never played", With(play, 1, 28)},
      {"a code past the pack", With(play, 3, 60)},
      {"the same card twice", With(play, 4, 0)},
      {"the played card among the taken", With(play, 3, 25)},
      {"more taken cards than a table holds", With(play, 2, 36)},
      {"a deal of two cards", With(deal, 5, 2)},
      {"a seat past the fourth", With(played, 1, 4)},
      {"play number 0", With(played, 6, 0)},
      {"a sweep flag that is neither", With(played, 5, 2)},
      {"a name with a control character", With(notice, 3, '\n')},
      {"text longer than it says", longEnd},
      {"notice code 0", With(notice, 1, 0)},
      {"a notice code past the last", With(notice, 1, kLastNoticeCode + 1)},
      {"a table's end for no known reason", With(longEnd, 1, 4)},
      {"a watcher with a token", With(welcome, 2, 7)},
      {"a watching flag that is neither", With(welcome, 22, 2)},
      {"a seat holder past the last", With(Encode(Seats{}), 2, 4)},
      {"longer than the largest message", oversized},
      {"a hello naming a fifth seat", With(Encode(Hello{kProtocolVersion, "A", "", 1, {}}), 6, 4)},
  };
  for (const Case& c : cases) {
    const Decoded d = Decode(c.bytes);
    EXPECT_FALSE(d.Msg) << c.what;
    EXPECT_FALSE(d.Error.empty()) << c.what;
  }
}

// The byte strings the browser page's codec is tested with too (one case a line); every valid one decodes
// and encodes back to the same bytes, as the type its case names, and every malformed one is refused.
TEST(Protocol, TheSharedVectorsDecodeHereAsInThePage) {
  std::ifstream in(QUINDORA_PROTOCOL_VECTORS);
  ASSERT_TRUE(in) << "cannot read " << QUINDORA_PROTOCOL_VECTORS;
  const std::regex kCase(R"re("name": "([^"]*)", "hex": "([0-9a-f]*)", (?:"message": \{"type": "(\w+)"|"error": true))re");
  const std::vector<std::string> kTypes = {"hello",   "play",    "start",  "next",     "pause",  "resume",  "leave",
                                           "welcome", "refused", "seats",  "deal",     "turn",   "played",  "handEnd",
                                           "matchEnd", "paused", "resumed", "notice", "tableEnded"};
  int cases = 0;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, kCase)) continue;
    ++cases;
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < m[2].length(); i += 2) bytes.push_back(std::stoi(m[2].str().substr(i, 2), nullptr, 16));
    const Decoded d = Decode(bytes);
    if (!m[3].matched) {
      EXPECT_FALSE(d.Msg) << m[1];
      continue;
    }
    ASSERT_TRUE(d.Msg) << m[1] << ": " << d.Error;
    EXPECT_EQ(kTypes.at(d.Msg->index()), m[3].str()) << m[1];
    EXPECT_EQ(Encode(*d.Msg), bytes) << m[1];
  }
  EXPECT_GT(cases, 0) << "no case read from " << QUINDORA_PROTOCOL_VECTORS;
}

TEST(Protocol, AHelloOfAnotherVersionIsReadForItsVersionOnly) {
  // Whatever follows the version in another version's HELLO, the server can still say why it refuses it.
  const Bytes bytes = {0x01, 0x00, 0x09, 0xFF, 0xFF, 0xFF};
  const Decoded d = Decode(bytes);
  ASSERT_TRUE(d.Msg) << d.Error;
  EXPECT_EQ(std::get<Hello>(*d.Msg).Version, 9);
}

TEST(Protocol, NamesKeepOnlyWhatTheFontDraws) {
  struct Case {
    std::string raw, clean;
  };
  const std::vector<Case> cases = {
      {"Ann", "Ann"},
      {"  Ann   Lee  ", "Ann Lee"},
      {"Zo\xC3\xA9", "Zo\xC3\xA9"},                   // the letters of the game's languages stay
      {"\xCE\x9D\xCE\xAF\xCE\xBA\xCE\xBF\xCF\x82", "\xCE\x9D\xCE\xAF\xCE\xBA\xCE\xBF\xCF\x82"},  // Greek with tonos and final sigma
      {"Ann\xE2\x82\xAC\xF0\x9F\x82\xA1", "Ann"},      // characters the fonts lack are dropped
      {"tab\there\n", "tabhere"},
      {"Jo\xC2\xA0\xE2\x80\xAF Li\xC2\xAD", "Jo Li"},  // every blank a space, one at a time; no soft hyphen
      {"Zo\xC3", "Zo"},                                  // a letter cut short is dropped whole
      {"\xC3\x28\x80\xED\xA0\x80ok", "(ok"},            // malformed bytes are dropped, what follows kept
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOP"},
      {"fifteen chars a b", "fifteen chars a"},           // no blank left at the end of a cut
      // Sixteen characters, not bytes: 18 two-byte letters keep 16 of them (32 bytes).
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
      {"\x01\x02", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CleanName(c.raw), c.clean) << c.raw;
    EXPECT_TRUE(IsCleanName(CleanName(c.raw))) << c.raw;
  }
}

// The server sends names only as it cleans them; a client refuses any other name, so no byte the font
// cannot draw reaches a window from the network. The longest clean name (16 three-byte characters) fits.
TEST(Protocol, NamesFromTheServerMustBeCleanUtf8) {
  std::string longest;
  for (int i = 0; i < 16; ++i) longest += "\xE2\x80\xA6";
  struct Case {
    const char* what;
    std::string name;
    bool accepted;
  };
  const Case cases[] = {
      {"ascii", "Ann", true},
      {"greek", "\xCE\x9D\xCE\xAF\xCE\xBA\xCE\xBF\xCF\x82", true},
      {"sixteen three-byte characters", longest, true},
      {"seventeen characters", longest + "a", false},
      {"seventeen ascii letters", "ABCDEFGHIJKLMNOPQ", false},
      {"malformed", "A\xC3", false},
      {"a character the font lacks", "A\xE2\x82\xAC", false},
      {"a blank at the end", "Ann ", false},
  };
  for (const Case& c : cases) {
    const Bytes bytes = Encode(Paused{c.name});
    // The encoder cuts at the byte bound; a name past it is built by hand.
    Bytes raw = {static_cast<std::uint8_t>(MsgType::Paused), static_cast<std::uint8_t>(c.name.size())};
    raw.insert(raw.end(), c.name.begin(), c.name.end());
    const Decoded d = Decode(raw);
    EXPECT_EQ(d.Msg.has_value(), c.accepted) << c.what << ": " << d.Error;
    if (c.accepted) {
      EXPECT_EQ(bytes, raw) << c.what;
      EXPECT_EQ(std::get<Paused>(*d.Msg).Name, c.name) << c.what;
    }
  }
}

TEST(Protocol, TheViewDigestIgnoresOrderButNotCards) {
  ViewFacts a;
  a.Hand = {3, 9, 20};
  a.HandSizes = {3, 3, 3, 2};
  a.Stock = 12;
  a.Table = {0, 5};
  a.OwnPile = {7, 8};
  a.OtherPile = {11};
  a.PlayNo = 13;
  ViewFacts shuffled = a;
  shuffled.Hand = {20, 3, 9};
  shuffled.Table = {5, 0};
  EXPECT_EQ(ViewDigest(a), ViewDigest(shuffled));
  ViewFacts moved = a;  // the same cards, one of them on the other side's pile
  moved.OwnPile = {7};
  moved.OtherPile = {8, 11};
  EXPECT_NE(ViewDigest(a), ViewDigest(moved));
}

}  // namespace
}  // namespace quindora::net
