// A person's seat at a network table as the game window plays it: the connection (and, for a window that
// hosts, the table itself), the local picture, getting back after a cut, and the lines the window shows
// about the table. No window here: the game's loop calls it once per pass with the time and the input.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "game/frame_logic.h"
#include "net/net_commands.h"
#include "net/net_host.h"
#include "net/rejoin_file.h"
#include "net/table_mirror.h"
#include "rules/game_state.h"
#include "rules/table_lines.h"
#include "rules/services.h"

namespace quindora::net {

struct WindowSeatOptions {
  JoinOptions Join;                  // where the table is and who sits down; Host and Port unused when hosting
  MirrorOptions Mirror;              // the window's layout; Bot stays false: the person plays
  std::optional<ServeOptions> Host;  // set: this window holds the table itself and sits at it by loopback
  std::uint64_t NoticeMs = 5000;     // how long a notice stands
  // Where a joined seat's token is kept for a restart of the game; none: it is not kept.
  std::optional<std::filesystem::path> RejoinFolder;
};

class WindowSeat {
 public:
  WindowSeat(WindowSeatOptions options, std::ostream& err);
  ~WindowSeat();
  WindowSeat(const WindowSeat&) = delete;
  WindowSeat& operator=(const WindowSeat&) = delete;

  // Opens the table when hosting and starts to connect, without waiting: Pump then goes on with the join
  // until the table seats this player (Joining() turns false) or the join fails (Over(), BeforeSeated).
  // False with a one-line reason when it cannot even start: the port taken, a name with no address.
  bool Begin(std::string& error);
  // Begin, then waits (at most the connect time-out) for the table to seat this player. False with a
  // one-line reason: a wrong code, another version, a full table, no answer.
  bool Open(std::string& error);
  // Between Begin and the table's first WELCOME: connecting, and waiting to be seated.
  bool Joining() const { return joining_; }
  // The hosted table's port and code (hosting only).
  int HostPort() const;
  // Hosting with a web side: its TCP port (else 0) and the link browsers take a seat from.
  int HostWebPort() const;
  std::string BrowserLinkText() const;
  std::string HostCode() const;
  bool Hosting() const { return host_ != nullptr; }
  // The table's number of this player's seat (-1 before WELCOME), and whether they only watch so far.
  int Seat() const { return mirror_.Seat(); }
  bool Watching() const { return mirror_.Watching(); }
  // Whether the connection was given up and the window is trying to get back.
  bool Reconnecting() const { return lostSince_.has_value(); }
  // Hosting: told the number of free seats at once and whenever it changes.
  void OnFreeSeats(std::function<void(int)> told);

  // Every pass of the loop, before the frame: the hosted table's round, then what came over the link, into
  // the local picture. After a cut it tries to get back with the seat's token until the time runs out.
  void Pump(std::uint64_t nowMs);
  // This pass's frame with the player's input. Before the first deal: Escape leaves, and the host starts
  // the table with Enter or a click. Returns the frame's requests (Exit when the player leaves).
  GameMain::FrameRequest Frame(Services& s, GameMain::InputSnapshot& input, std::uint64_t nowMs);
  // The game the window draws: the local picture, or an empty table before any deal.
  const Game& Shown() const;
  // Whether the table's hand is shown (false in the lobby, and while a reconnection tells it again).
  bool HandShown() const { return mirror_.HandShown(); }
  Game& LocalGame() { return mirror_.LocalGame(); }
  TableLines Lines(std::uint64_t nowMs) const;

  // Why the window must close: the table ended (Ended: status 0) or could not be reached again.
  struct Ending {
    std::string Text;
    bool Failed = false;
    bool BeforeSeated = false;  // the join itself failed: the table was never reached, or refused the seat
  };
  std::optional<Ending> Over() const { return over_; }
  // The player leaves (Escape, the window closed): LEAVE, or when hosting, the end of the table for all.
  void Leave();
  // Sockets whose traffic should wake the loop; a wait should also be bounded by RestBoundMs.
  std::vector<int> Sockets() const;
  // How long the loop may sleep at most: the link's own timers (resends, keep-alives) and, when hosting,
  // the table's play at a player's pace.
  int RestBoundMs() const;

 private:
  void Take(const ClientLink::Event& ev, std::uint64_t nowMs);
  void TakeWhileJoining(const ClientLink::Event& ev, std::uint64_t nowMs);
  void TakeJoinEvent(const ClientLink::Event& ev, std::uint64_t nowMs);
  std::string NoAnswer() const;
  void JoinFailed(std::string why);
  std::string JoinAddress() const;
  int JoinPort() const;
  void Lost(std::uint64_t nowMs);
  Hello MakeHello() const;
  std::string OwnTableAddress() const;
  void TellFreeSeats();
  void KeepToken(std::uint64_t nowMs);
  void CatchUp(Services& s);

  WindowSeatOptions options_;
  std::ostream& err_;
  std::unique_ptr<TableHost> host_;
  ClientLink link_;
  TableMirror mirror_;
  Game empty_;  // what shows before the first deal: the felt alone
  bool welcomed_ = false;
  bool joining_ = false;
  bool joinOpened_ = false;                 // the join's connection stands (the table has HELLO)
  std::optional<std::uint64_t> joinSince_;  // the first pass of the join, on the caller's clock
  std::vector<std::string> invitation_;     // hosting: what the lobby tells the others
  std::optional<std::uint64_t> lostSince_;
  bool connecting_ = false;
  std::uint64_t nextTry_ = 0;
  std::optional<Ending> over_;
  std::string notice_;
  std::uint64_t noticeUntil_ = 0;
  bool leaving_ = false;
  bool catchUp_ = false;  // the table is about to tell the hand again: lay it out at once
  std::function<void(int)> onFreeSeats_;
  std::optional<RejoinFile> kept_;
  std::optional<KeptSeat> keptSeat_;  // read at the start: the seat this game held before a restart
  std::uint64_t keptSeenAt_ = 0;
  Token keptToken_{};
  int freeSeatsTold_ = -1;
};

// The seats' names as the window writes them at the seats, by local seat: a person's name, "computer", or
// for a seat the computer keeps for someone who left, their name in brackets.
std::array<std::string, 4> SeatNamesFrom(const Seats& seats, int ownSeat);
// The lobby's rows: the code (joined; the host's invitation has it), each seat and who holds it (this
// player's marked), and how the table starts.
std::vector<std::string> LobbyRows(const Seats& seats, int ownSeat, const std::string& code, bool hosting);
// The most glyphs of the table's font a row holds across the 800-pixel table.
inline constexpr std::size_t kRowGlyphs = 47;
// Hosting, in the lobby: what to tell the others, every address (at most kMostAddresses, as
// MachineAddresses ranks them) and the code on rows of their own.
inline constexpr std::size_t kMostAddresses = 3;
// With a browser link, two rows more say it, and only the first address stands.
std::vector<std::string> InvitationRows(const std::vector<std::string>& addresses, int port, const std::string& code,
                                        const std::string& browserLink = "");
// While a join connects: "Connecting to HOST:PORT..." (an IPv6 address in brackets; split over two rows
// where one would not hold it) and how to give up.
std::vector<std::string> ConnectingRows(const std::string& host, int port);

}  // namespace quindora::net
