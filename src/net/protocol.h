// The table protocol's messages as values, and their encoding to and from the bytes of one packet.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quindora::net {

// A client of another version is refused: the number changes with any change of a message's layout.
inline constexpr std::uint16_t kProtocolVersion = 2;
inline constexpr int kDefaultPort = 47078;
// No message comes near this; anything longer is refused and its sender disconnected.
inline constexpr std::size_t kMaxMessageSize = 512;
inline constexpr std::size_t kMaxNameLength = 16;   // characters of a name as shown at a seat, after cleaning
// Bytes of a cleaned name: 16 characters of at most 3 bytes each (the font draws none longer in UTF-8).
inline constexpr std::size_t kMaxNameBytes = 3 * kMaxNameLength;
inline constexpr std::size_t kMaxRawName = 64;      // a name as a HELLO may carry it, before cleaning
inline constexpr std::size_t kMaxCodeLength = 16;   // a table code: letters and digits
inline constexpr std::size_t kMaxTextLength = 200;  // a notice or the reason of a refusal
inline constexpr std::size_t kTokenSize = 16;       // the reconnection token's bytes

using Token = std::array<std::uint8_t, kTokenSize>;  // all zero: no token

// The type byte that opens every message. Clients send 0x01..0x07, the server 0x81..0x8C.
enum class MsgType : std::uint8_t {
  Hello = 0x01,
  Play = 0x02,
  Start = 0x03,
  Next = 0x04,
  Pause = 0x05,
  Resume = 0x06,
  Leave = 0x07,
  Welcome = 0x81,
  Refused = 0x82,
  Seats = 0x83,
  Deal = 0x84,
  Turn = 0x85,
  Played = 0x86,
  HandEnd = 0x87,
  MatchEnd = 0x88,
  Paused = 0x89,
  Resumed = 0x8A,
  Notice = 0x8B,
  TableEnded = 0x8C,
};

// ---- Client to server ----

struct Hello {
  std::uint16_t Version = kProtocolVersion;
  std::string Code;
  std::string Name;  // raw; the server cleans it with CleanName
  int Seat = -1;     // 0..3, or -1 for any free seat
  Token Rejoin{};    // the token of an earlier WELCOME, or all zero
  bool operator==(const Hello&) const = default;
};
struct Play {
  int Card = -1;
  std::vector<int> Taken;  // codes of the table cards the card takes; empty when it is laid down
  bool operator==(const Play&) const = default;
};
struct Start {
  bool operator==(const Start&) const = default;
};
struct Next {
  bool operator==(const Next&) const = default;
};
struct Pause {
  bool operator==(const Pause&) const = default;
};
struct Resume {
  bool operator==(const Resume&) const = default;
};
struct Leave {
  bool operator==(const Leave&) const = default;
};

// ---- Server to client ----

enum class Level : std::uint8_t { Normal = 0, Strong = 1, Expert = 2 };

struct Welcome {
  int Seat = 0;      // the seat held, or for a watcher the seat it sits at from the next deal
  Token Rejoin{};    // all zero for a watcher: it holds no seat yet
  std::string Code;
  bool AcesMode = true;
  Level TableLevel = Level::Normal;
  bool Watching = false;           // the hand is under way: this person watches until the next deal
  std::uint32_t SilenceMs = 15000;  // how long the server waits on a silent peer before it counts as gone
  bool operator==(const Welcome&) const = default;
};

enum class RefuseReason : std::uint8_t {
  WrongCode = 1,
  OtherVersion = 2,
  TableFull = 3,
  SeatTaken = 4,
  BadMessage = 5,
  TooMany = 6,
  TimedOut = 7,
  IllegalPlay = 8,
};
struct Refused {
  RefuseReason Reason = RefuseReason::BadMessage;
  std::string Text;
  bool operator==(const Refused&) const = default;
};

enum class Holder : std::uint8_t {
  Computer = 0,  // no person has sat here
  Person = 1,    // a person plays the seat
  Away = 2,      // the computer keeps the seat for a person who left; the name is theirs
  Waiting = 3,   // the computer plays the seat this hand; the named person sits down at the next deal
};
struct SeatInfo {
  std::string Name;
  Holder Who = Holder::Computer;
  bool operator==(const SeatInfo&) const = default;
};
struct Seats {
  std::array<SeatInfo, 4> Seat{};
  bool Started = false;  // false: the lobby, before the first deal
  bool operator==(const Seats&) const = default;
};

struct Deal {
  int HandNo = 0;     // the score page's row of this hand
  int FirstSeat = 0;  // who plays first in this hand
  int Round = 1;      // 1..3: the hand's three deals of three cards to each seat
  std::vector<int> Cards;  // the receiver's three new cards, in the order they are dealt; none for a watcher
  std::vector<int> Table;  // the four table cards on round 1, none after
  int Stock = 0;           // cards left in the stock once this deal is done
  int MatchWe = 0;         // the match score before this hand: seats 0 and 2
  int MatchThey = 0;       // seats 1 and 3
  bool operator==(const Deal&) const = default;
};
struct Turn {
  int Seat = 0;
  bool operator==(const Turn&) const = default;
};
struct Played {
  int Seat = 0;
  int Card = -1;
  std::vector<int> Taken;
  bool Sweep = false;
  int PlayNo = 1;               // 1..36 within the hand
  std::uint32_t Digest = 0;     // ViewDigest of the receiver's view once this play has settled
  bool operator==(const Played&) const = default;
};
struct SideScore {
  int Cards = 0, Coins = 0, Seven = 0, Prime = 0, Sweeps = 0, Points = 0;
  bool operator==(const SideScore&) const = default;
};
struct HandEnd {
  int HandNo = 0;
  SideScore We;  // seats 0 and 2
  SideScore They;
  int MatchWe = 0;
  int MatchThey = 0;
  bool MatchOver = false;
  bool operator==(const HandEnd&) const = default;
};
struct MatchEnd {
  int MatchWe = 0;
  int MatchThey = 0;
  bool operator==(const MatchEnd&) const = default;
};
struct Paused {
  std::string Name;
  bool operator==(const Paused&) const = default;
};
struct Resumed {
  std::string Name;
  bool operator==(const Resumed&) const = default;
};
// What a notice tells; each window words it itself.
enum class NoticeCode : std::uint8_t {
  Left = 1,        // Name left; the computer plays the seat
  Back = 2,        // Name took their seat back
  TakesSeat = 3,   // Name takes Other's seat (Other left it and did not come back in time)
  SitsDown = 4,    // Name sits down at a seat the computer played
  WaitingFor = 5,  // the table has waited on Name's silent connection a while
  PlayedFor = 6,   // Name's time for a turn ran out: the computer played it
  Watching = 7,    // Name watches and sits down at the next deal
};
inline constexpr int kLastNoticeCode = 7;
struct Notice {
  NoticeCode Code = NoticeCode::Left;
  std::string Name;
  std::string Other;
  bool operator==(const Notice&) const = default;
};
// The line a window shows for a notice.
std::string NoticeText(const Notice& n);

// Why a table ended.
enum class EndReason : std::uint8_t {
  ServerStopped = 1,  // the server was stopped
  MatchesPlayed = 2,  // the table played the matches it was set up for
  HostLeft = 3,       // the window that held the table closed
};
struct TableEnded {
  EndReason Reason = EndReason::ServerStopped;
  std::string Text;  // the same in words, for logs
  bool operator==(const TableEnded&) const = default;
};

using Message = std::variant<Hello, Play, Start, Next, Pause, Resume, Leave, Welcome, Refused, Seats, Deal,
                             Turn, Played, HandEnd, MatchEnd, Paused, Resumed, Notice, TableEnded>;

// Whether a message goes from a client to the server (the first seven kinds).
bool FromClient(const Message& m);

std::vector<std::uint8_t> Encode(const Message& m);

struct Decoded {
  std::optional<Message> Msg;
  std::string Error;  // why the bytes are refused, when Msg is empty
};
// Reads exactly one message from the bytes of one packet; anything malformed is refused, never read past.
Decoded Decode(std::span<const std::uint8_t> bytes);

// A name as it may stand at a seat, in UTF-8: the characters the game's fonts draw (ASCII from space to
// tilde and the letters and punctuation of the game's languages), others and malformed bytes dropped;
// every kind of blank made a space, blanks trimmed at both ends and runs of them made one; cut to
// kMaxNameLength characters, never inside one.
std::string CleanName(std::string_view raw);
// Whether a name is one CleanName gives back as it is: what the server sends as a name.
bool IsCleanName(std::string_view name);
// A table code: 1..kMaxCodeLength letters and digits.
bool ValidCode(std::string_view code);

// What a seat sees once a play has settled, in the seat's own terms (its side first), as the digest of
// PLAYED covers it. Every list is sorted before hashing, so the order cards lie in does not count.
struct ViewFacts {
  std::vector<int> Hand;          // the seat's own cards
  std::array<int, 4> HandSizes{};  // cards in each hand, the seat itself first, then the next seats in turn
  int Stock = 0;
  std::vector<int> Table;
  std::vector<int> OwnPile;    // cards the seat's side has taken
  std::vector<int> OtherPile;  // cards the other side has taken
  int OwnSweeps = 0;
  int OtherSweeps = 0;
  int PlayNo = 0;
};
std::uint32_t ViewDigest(ViewFacts facts);

}  // namespace quindora::net
