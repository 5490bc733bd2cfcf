// A client's picture of a table played elsewhere: a local game seen from this client's seat (always local
// seat 0, its side WE), animated by the engine from the messages the table sends. No window, no sockets:
// the caller passes messages in, runs frames, and sends what comes out.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/frame_logic.h"
#include "game/play_log.h"
#include "game/seat0_players.h"
#include "net/protocol.h"
#include "rules/game_state.h"
#include "rules/services.h"

namespace quindora::net {

struct MirrorOptions {
  bool Bot = false;                 // the computer plays this seat; otherwise the input does (a person)
  std::optional<AiLevel> BotLevel;  // the computer's level at this seat; none: the table's
  std::string DeckName = "Royal";   // the table's layout, as the game window lays it out
  std::string Resolution = "800x600";
  bool Slow = false;
};

class TableMirror {
 public:
  explicit TableMirror(const MirrorOptions& options);

  // A message from the table, in the order it came. Plays, deals and hands' ends wait in a queue until the
  // local picture reaches them; the rest take effect at once.
  void Receive(const Message& m);
  // One frame of the local game with this frame's input (a window's; a bot passes an empty one).
  GameMain::FrameRequest Frame(Services& s, GameMain::InputSnapshot& input);
  // Whether the local game can go no further until a message comes (or, for a person, until they play).
  bool Blocked() const;
  // Messages for the table, since the last call.
  std::vector<Message> TakeOutgoing();
  // After a lost connection: the picture is forgotten (not the player's guides and sound); the table tells
  // the hand again on the next WELCOME.
  void Reset();
  // Whether the table has told the hand again on this connection since the last call: it did not take a
  // play this picture showed (the computer had played that turn for the player, out of time), and the
  // picture was forgotten for the hand as the table tells it. A window lays it out at once.
  bool TakeRetold() { return std::exchange(retold_, false); }

  // Whether a hand of the table is shown: false before the first deal and after a Reset until it is told.
  bool HandShown() const { return handActive_; }
  // Whether deals, plays or a hand's end wait for the local picture to reach them.
  bool Behind() const { return !queue_.empty(); }
  Game& LocalGame() { return g_; }
  const Game& LocalGame() const { return g_; }
  int Seat() const { return seat_; }  // the table's number of this seat; -1 before WELCOME
  int LocalSeat(int tableSeat) const { return (tableSeat - std::max(seat_, 0) + 4) % 4; }
  const Token& RejoinToken() const { return token_; }
  // Whether this client watches the hand and sits down at the next deal.
  bool Watching() const { return watching_; }
  const Seats& SeatList() const { return seats_; }
  std::optional<std::string> PausedBy() const { return pausedBy_; }
  // "Waiting for NAME...", from the table's word that the seat on turn went silent until the table moves
  // on (a play, a change of seats, a pause, a deal or the hand's end): the wait it names lasts that long.
  std::optional<std::string> AwaitedSilent() const { return awaitedSilent_; }
  // Notices and seat changes to show, since the last call.
  std::vector<std::string> TakeNotices();
  bool Ended() const { return ended_; }
  const std::string& EndText() const { return endText_; }
  // Plays and hands' ends compared with the table's, and how many of them differed.
  int Checked() const { return checked_; }
  int Desyncs() const { return desyncs_; }
  int MatchesSeen() const { return matches_; }

 private:
  void Setup();
  void Pump(Services& s);
  bool HeadReady() const;
  void StartLocalHand(Services& s, const Deal& d);
  void FillRound(const Deal& d);
  void Compare(int playNo);
  void CompareHand(const HandEnd& he);
  void WatchOwnPlay();

  MirrorOptions options_;
  Game g_;
  int seat_ = -1;
  Token token_{};
  bool watching_ = false;
  bool seated_ = false;  // a WELCOME to a seat has come on this connection
  bool retold_ = false;
  Level level_ = Level::Normal;
  Seats seats_{};
  std::deque<Message> queue_;
  bool handActive_ = false;
  int localFirst_ = 0;
  std::array<int, kPackSize> deck_{};
  std::set<int> sentCards_;      // own cards this client played in this hand
  std::set<int> replayedOwn_;    // own cards the table played for this seat (while away, or told again)
  std::map<int, std::uint32_t> localDigest_;
  std::map<int, std::uint32_t> tableDigest_;
  int lastPlayed_ = 0;
  int tableTurn_ = -1;            // the seat the table's last TURN named (table numbering)
  int ownBegun_ = 0;              // the play number of this seat's last play the local game began itself
  int ownPending_ = kNoCard;
  bool nextSent_ = false;
  bool nextWanted_ = false;      // the score page was clicked (a bot: at once)
  bool handEndApplied_ = false;  // the table's end of this hand has come
  bool seat0Outside_ = false;
  GameMain::ComputerSeat0 computer0_;
  GameMain::OutsideSeat0 outside0_;
  PlayLog watch_;
  std::optional<std::string> pausedBy_;
  std::optional<std::string> awaitedSilent_;
  std::vector<Message> out_;
  std::vector<std::string> notices_;
  bool ended_ = false;
  std::string endText_;
  int checked_ = 0;
  int desyncs_ = 0;
  int matches_ = 0;
};

}  // namespace quindora::net
