// The plays of a hand followed from outside the engine and written as JSON lines.
#include "game/play_log.h"

#include <algorithm>

#include "game/game_main.h"

namespace quindora {
namespace {

using namespace GameMain;

// Writes the codes as a JSON array with no spaces: {3, 17} gives "[3,17]", an empty vector gives
// "[]".
void WriteCodes(std::string& line, const std::vector<int>& codes) {
  line += '[';
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (i) line += ',';
    line += std::to_string(codes[i]);
  }
  line += ']';
}

// Copies the entries at positions from..to-1. Callers pass a pile count saved earlier and the
// pile's count now, so the result is the cards that pile gained in between.
std::vector<int> CodesSince(const std::array<int, 53>& codes, int from, int to) {
  return std::vector<int>(codes.begin() + from, codes.begin() + to);
}

// Writes one `"name":{...}` member with no comma before or after; the caller places the
// separators.
void WriteTeam(std::string& line, const char* name, int cards, const TeamScore& t) {
  line += '"';
  line += name;
  line += "\":{\"cards\":" + std::to_string(cards) + ",\"coins\":" + std::to_string(t.CoinsCount) +
          ",\"seven\":" + std::to_string(t.SevenOfCoins) + ",\"prime\":" + std::to_string(t.PrimeTotal) +
          ",\"sweeps\":" + std::to_string(t.Sweeps) + ",\"points\":" + std::to_string(t.Total) + '}';
}

bool IsRemainders(const std::string& st) {
  return st == Phase::OurRemainders || st == Phase::TheirRemainders;
}

}  // namespace

// The phases a play's flights end in: play goes on, a new deal starts, the remainders begin, or
// the match ends.
bool PlaySettled(const std::string& st) {
  return st == Phase::NormalPlay || st == Phase::DealingCards || st == Phase::OurRemainders ||
         st == Phase::TheirRemainders || st == Phase::EndOfMatch;
}

// With logging disabled, OnPlay still receives settled plays; only the written lines are dropped.
PlayLog::PlayLog(std::ostream& out, bool enabled, std::string extraField)
    : out_(out), enabled_(enabled), extra_(std::move(extraField)) {}

// Begins a line's object without closing it. `extra_` is inserted as it stands after a comma, so
// it must already be a JSON member.
std::string PlayLog::Open(const char* type) const {
  std::string line = "{\"type\":\"";
  line += type;
  line += '"';
  if (!extra_.empty()) line += "," + extra_;
  return line;
}

void PlayLog::NewHand(int hand) {
  hand_ = hand;
  lastPlayed_ = 0;
  pending_ = false;
  inRemainders_ = false;
}

// A new PlayedCount means a card has just reached the table, so the state before its capture is
// saved. Once the phase settles, the difference is reported.
void PlayLog::Observe(const Game& g) {
  if (!enabled_ && !OnPlay) return;
  if (g.PlayedCount != lastPlayed_) {
    lastPlayed_ = g.PlayedCount;
    // A count that falls back to 0, as at a new hand, only updates lastPlayed_.
    if (g.PlayedCount > 0 && g.TableCodeCount > 0) Record(g);
  } else if (pending_ && PlaySettled(g.GameState)) {
    Settle(g);
  }
  // The pile counts are saved once, on the first frame of the remainders phase, so HandEnded can
  // tell which cards were left over.
  if (!inRemainders_ && IsRemainders(g.GameState)) {
    inRemainders_ = true;
    remaindersWe_ = g.GameState == Phase::OurRemainders;
    weBefore_ = g.WeCount;
    theyBefore_ = g.TheyCount;
  }
}

void PlayLog::HandEnded(const Game& g) {
  if (!enabled_ && !OnPlay) return;
  // A play that has not yet settled is reported first, so its capture is never counted among the
  // remainders.
  if (pending_) Settle(g);
  if (!inRemainders_ || !enabled_) return;
  std::string line = Open("remainders") + ",\"hand\":" + std::to_string(hand_) + ",\"side\":\"" +
                     (remaindersWe_ ? "we" : "they") + "\",\"cards\":";
  WriteCodes(line, remaindersWe_ ? CodesSince(g.WeCodes, weBefore_, g.WeCount)
                                 : CodesSince(g.TheyCodes, theyBefore_, g.TheyCount));
  line += "}\n";
  out_ << line;
}

// The played card is the last table code, and the table before it is every earlier code. Pile
// counts and total sweeps are saved here so Settle can diff against them.
void PlayLog::Record(const Game& g) {
  pending_ = true;
  n_ = g.PlayedCount;
  seat_ = g.CurrentSeat;
  card_ = g.TableCodes[g.TableCodeCount - 1];
  table_.assign(g.TableCodes.begin(), g.TableCodes.begin() + g.TableCodeCount - 1);
  weBefore_ = g.WeCount;
  theyBefore_ = g.TheyCount;
  sweepsBefore_ = g.WeScore.Sweeps + g.TheyScore.Sweeps;
}

void PlayLog::Settle(const Game& g) {
  pending_ = false;
  SettledPlay p;
  p.Hand = hand_;
  p.N = n_;
  p.Seat = seat_;
  p.Card = card_;
  p.Table = table_;
  // Taken cards are what either pile gained since Record. std::erase then removes the played card,
  // which goes to the pile along with its capture.
  p.Taken = CodesSince(g.WeCodes, weBefore_, g.WeCount);
  const std::vector<int> theirs = CodesSince(g.TheyCodes, theyBefore_, g.TheyCount);
  p.Taken.insert(p.Taken.end(), theirs.begin(), theirs.end());
  std::erase(p.Taken, card_);
  p.Sweep = g.WeScore.Sweeps + g.TheyScore.Sweeps > sweepsBefore_;
  // The callback runs before the enabled check, so it sees every settled play.
  if (OnPlay) OnPlay(g, p);
  if (!enabled_) return;
  std::string line = Open("play") + ",\"hand\":" + std::to_string(hand_) + ",\"n\":" + std::to_string(n_) +
                     ",\"seat\":" + std::to_string(seat_) + ",\"card\":" + std::to_string(card_) + ",\"table\":";
  WriteCodes(line, p.Table);
  line += ",\"taken\":";
  WriteCodes(line, p.Taken);
  line += ",\"sweep\":";
  line += p.Sweep ? "true" : "false";
  line += "}\n";
  out_ << line;
}

void PlayLog::WriteHand(const Game& g, int hand, int first) {
  std::string line = Open("hand") + ",\"hand\":" + std::to_string(hand) + ",\"mode\":\"" +
                     (g.AcesMode ? "quindora" : "velmo") + "\",\"first\":" + std::to_string(first) + ',';
  WriteTeam(line, "we", g.WeCount, g.WeScore);
  line += ',';
  WriteTeam(line, "they", g.TheyCount, g.TheyScore);
  line += ",\"match\":{\"we\":" + std::to_string(g.MatchWe) + ",\"they\":" + std::to_string(g.MatchThey) +
          "},\"result\":\"" + g.ResultText + "\"}\n";
  out_ << line;
}

}  // namespace quindora
