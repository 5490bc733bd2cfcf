// The authority of one table: the true game, run by the engine, its seats held by people or the computer,
// and the messages each seat is sent. No sockets here: the host passes messages in and out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "game/play_log.h"
#include "game/seat0_players.h"
#include "game/simulator.h"
#include "net/protocol.h"
#include "rules/game_state.h"

namespace quindora::net {

// How a table runs; every time is in milliseconds.
struct TableSettings {
  bool AcesMode = true;
  AiLevel TableLevel = AiLevel::Normal;
  bool Fast = false;                           // no pauses, no flight time: the simulator's virtual clock
  bool LogPlays = false;                       // the simulator's JSON lines of every play
  bool Hosted = false;                         // a player's window holds the table: it starts on START
  std::optional<std::uint64_t> StartAfterMs;   // a served table starts after this long with whoever sits
  std::uint64_t NextWaitMs = 15000;            // the next hand comes this long after the first NEXT
  std::uint64_t RejoinMs = 30000;              // a token takes its seat back within this long of a leave
  int StopAfterMatches = 0;                    // above 0: no hand is dealt once this many matches are over
  std::optional<std::uint64_t> MaxPauseMs;     // a pause ends by itself after this long (tables among strangers)
  std::optional<std::uint64_t> TurnLimitMs;    // a person's turn is played by the computer after this long
  std::uint64_t SilenceMs = 15000;             // told to every client: how long a silent peer is waited for
};

// 16 bytes from the operating system's random source, never all zero: a seat holder's rejoin token.
Token FreshToken();

// Who the messages of a table go to: a seat's holder (0..3), or the watcher waiting for a seat (4..7).
constexpr int WatcherOf(int seat) { return seat + 4; }
constexpr bool IsWatcher(int who) { return who >= 4; }
constexpr int SeatOf(int who) { return who % 4; }

// Why a play is refused, or nothing when `seat` may make it now in `g`: the card in its hand, and a
// capture the rules allow (a card that can take must take; a sum only where no single card matches;
// the ace of the aces mode takes the whole table).
std::optional<std::string> RefusePlay(const Game& g, int seat, const Play& play);

class Table {
 public:
  // A message for one seat's holder or watcher (Seat as WatcherOf names it); Drop: the connection is closed
  // once it is sent; MoveTo: the connection is from then on the one of that seat's holder (a watcher seated).
  struct Out {
    int Seat = 0;
    Message Msg;
    bool Drop = false;
    int MoveTo = -1;
  };

  Table(int number, std::string code, const TableSettings& settings, std::uint64_t seed, std::ostream& log,
        std::ostream& err, bool numberInLog);

  const std::string& Code() const { return code_; }
  int Number() const { return number_; }
  bool Started() const { return started_; }
  int MatchesPlayed() const { return matches_; }
  // The hands and matches played here so far, and the frames run.
  const RunTally& Tally() const { return tally_; }
  std::uint64_t FramesRun() const { return frames_; }
  bool HoldsPerson() const;
  const Game& TrueGame() const { return g_; }

  // A HELLO for this table: who the connection is from now on (a seat, or the watcher of one while a hand
  // is under way; WELCOME, SEATS and what it may see of the hand are queued for it), or why not. A token
  // takes its seat back at once; the caller then closes the seat's older connection.
  struct Seating {
    int Seat = -1;
    std::optional<Refused> Why;
  };
  Seating Sit(const Hello& hello, std::uint64_t now);
  // The person at `seat` (or a watcher) left (LEAVE) or their connection dropped: the computer takes the
  // seat at once.
  void Leave(int seat, std::uint64_t now);
  // A message from the person at `seat` (or a watcher); a refusal means they are to be disconnected after it.
  std::optional<Refused> Receive(int seat, const Message& m, std::uint64_t now);
  // Seats a person may still take: neither held, nor kept for someone, nor promised to a watcher.
  int FreeSeats(std::uint64_t now) const;
  // The person whose turn the table waits for (a seat 0..3), when it waits for one.
  std::optional<int> AwaitedSeat() const;
  // The connection at `seat` has been silent for a while (or speaks again): the others are told once.
  void SeatSilent(int seat, bool silent);
  // Runs the game up to `now` (at a player's pace), or as far as it can go without waiting for a person
  // (fast), at most `maxFrames` frames.
  void Advance(std::uint64_t now, std::uint64_t maxFrames = 20000);
  // Whether the table can go on at once without waiting for a person or for time to pass (fast tables).
  bool CanRun() const;
  // Whether the table runs frames on the real clock now (a player's pace, not waiting for anyone).
  bool Ticking() const { return started_ && !paused_ && !settings_.Fast && !WaitingForPerson() && !Finished(); }
  // While ticking: milliseconds from `now` until the next frame is due.
  std::uint64_t UntilNextFrame(std::uint64_t now) const { return lastReal_ + 16 > now ? lastReal_ + 16 - now : 0; }
  // Whether the table has played all the matches it was asked to.
  bool Finished() const { return settings_.StopAfterMatches > 0 && matches_ >= settings_.StopAfterMatches; }
  // Messages since the last call.
  std::vector<Out> TakeOutbox();
  // Ends the table for everyone at it.
  void End(EndReason reason, const std::string& why);

 private:
  struct SeatState {
    Holder Who = Holder::Computer;  // never Waiting here: a watcher is kept in Watcher
    std::string Name;
    Token Rejoin{};
    // The token this person came back with, until they are heard from on the connection it seated: the
    // WELCOME with the new one may be lost with an attempt given up, and the next attempt brings the old.
    Token CameBackWith{};
    std::uint64_t LeftAt = 0;
    bool Next = false;
    std::optional<std::string> Watcher;  // a newcomer who sits down here at the next deal
    std::size_t Since = 0;  // the first event of history_ dealt to this holder: earlier deals show no cards
    std::array<std::uint64_t, 2> PauseTimes{};  // the last two PAUSE or RESUME taken from this person
    bool Silent = false;
  };
  // A moment of the hand that a seat joining late is told again: a deal, a play, the hand's end.
  struct Event {
    enum Kind { DealRound, PlayDone, Ended } What = DealRound;
    int Round = 0;
    Played Play;  // Digest unused: Digests holds each seat's
    std::array<std::uint32_t, 4> Digests{};
    std::array<std::uint32_t, 4> PublicDigests{};  // the same view without the seat's own hand
    HandEnd End;
  };

  void Begin(std::uint64_t now);
  void Frame(std::uint64_t now);
  void FeedPlays();
  void AnswerLatePlays();
  void TellHandAgain(int seat);
  // The WELCOME of the person holding `seat`, with the seat's current token.
  Welcome SeatWelcome(int seat) const;
  // After a seat's WELCOME: the hand so far (every deal and play, its own cards from when it held them), and
  // the pause if the table is paused.
  void TellHandSoFar(int seat);
  bool WaitingForPerson() const;
  bool NextHandReady(std::uint64_t now) const;
  void AnnounceDeal();
  void HandOver();
  void SendEvent(const Event& e, int seat, bool ownCards);
  void SendEventToAll(const Event& e);
  void SeatWatchers();
  void NoticeToOthers(int seat, const Notice& n);
  bool SeatFree(int seat, std::uint64_t now) const;
  std::string UniqueName(std::string name, int seat) const;
  bool TakePauseControl(int seat, std::uint64_t now);
  void EndPause();
  void TurnTimer(std::uint64_t now);
  void Broadcast(const Message& m);
  void SendSeats();
  void MakeComputer(int seat);
  int ExpectedSeat() const;
  std::string SeatName(int seat) const;

  int number_;
  std::string code_;
  TableSettings settings_;
  std::ostream& err_;
  Game g_;
  SimServices services_;
  PlayLog log_;
  GameMain::ComputerSeat0 computer0_;
  GameMain::OutsideSeat0 outside0_;
  bool seat0Outside_ = false;
  std::array<SeatState, 4> seats_{};
  std::array<std::optional<Play>, 4> early_{};
  bool started_ = false;
  bool paused_ = false;
  bool opened_ = false;
  std::uint64_t openedAt_ = 0;
  std::uint64_t lastReal_ = 0;
  bool idle_ = false;
  int hand_ = 0;
  int first_ = 0;
  int matches_ = 0;
  int announcedRound_ = 0;
  bool handEndSent_ = false;
  int turnSent_ = -1;  // the play number whose turn was last announced, times 4 plus the seat
  std::optional<std::uint64_t> firstNext_;
  std::vector<Event> history_;
  std::vector<Out> out_;
  RunTally tally_;
  std::uint64_t frames_ = 0;
  int pausedBy_ = -1;            // the seat whose person paused the table
  std::uint64_t pausedAt_ = 0;
  int timedTurn_ = -1;           // the play number times 4 plus the seat of the turn being timed
  std::uint64_t turnSince_ = 0;  // when that turn opened, moved on by pauses
  std::uint64_t lastPauseTick_ = 0;
  std::array<int, 4> forcedPlay_{-1, -1, -1, -1};  // the play the computer made for a person out of time
  std::array<std::optional<int>, 4> latePlay_{};     // the card a person sent for that turn, too late
};

}  // namespace quindora::net
