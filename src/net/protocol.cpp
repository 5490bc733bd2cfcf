// The table protocol's byte layouts: every message written and read field by field, each read checked.
#include "net/protocol.h"

#include "i18n/i18n.h"

#include <algorithm>
#include <type_traits>

#include "i18n/glyph_set.h"
#include "i18n/utf8.h"
#include "rules/card_module.h"

namespace quindora::net {
namespace {

// Written in the seat byte of HELLO for a seat outside 0 to 3, and read back as -1 ("any seat").
// For example, Seat = -1 is written as 255 and decodes to -1 again.
constexpr std::uint8_t kAnySeat = 255;
constexpr std::uint8_t kListEnd = 0xFF;  // separates the lists of a view digest
constexpr std::size_t kMaxTaken = 35;    // every table card but none: the table never holds more

// Collects one message's bytes in order. Multi-byte numbers go out most significant byte first, so
// U16(0x1234) gives 0x12, 0x34 and U32(0x01020304) gives 01 02 03 04. Reader takes them apart in
// the same order.
class Writer {
 public:
  // Keeps only the low eight bits of v, so a negative or over-large int is cut silently rather
  // than refused.
  void U8(int v) { bytes_.push_back(static_cast<std::uint8_t>(v)); }
  void U16(int v) {
    U8((v >> 8) & 0xFF);
    U8(v & 0xFF);
  }
  void U32(std::uint32_t v) {
    U16(static_cast<int>(v >> 16));
    U16(static_cast<int>(v & 0xFFFF));
  }
  // Adds the bytes with no count in front. The reader must therefore already know how many to
  // expect, as it does for fixed-size fields like the rejoin token.
  void Bytes(std::span<const std::uint8_t> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  // A string longer than a field allows is cut, so an encoded message always decodes.
  void Str(std::string_view s, std::size_t max) {
    // The length goes out as a single byte, so every max passed here must be at most 255. For
    // example, a 10-byte string with max 6 is written as 6 followed by its first 6 bytes.
    s = s.substr(0, std::min(s.size(), max));
    U8(static_cast<int>(s.size()));
    bytes_.insert(bytes_.end(), s.begin(), s.end());
  }
  // One count byte followed by one byte per card code. The order is kept as given; only ViewDigest
  // sorts.
  void Cards(const std::vector<int>& codes) {
    U8(static_cast<int>(codes.size()));
    for (int c : codes) U8(c);
  }
  // Moves the buffer out, which leaves bytes_ in a moved-from state. Encode calls it once, at the
  // very end.
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Reads fields off the packet; the first failure is kept and every later read gives zeros.
class Reader {
 public:
  // Holds a view of the caller's bytes rather than a copy, so the packet must outlive the Reader.
  explicit Reader(std::span<const std::uint8_t> b) : b_(b) {}

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  void Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
  }
  // Decode uses this after the body to reject trailing bytes.
  bool AtEnd() const { return pos_ == b_.size(); }

  int U8() {
    if (!Ok()) return 0;
    // Checking before indexing means a short packet gives "message too short" instead of reading
    // past the span.
    if (pos_ >= b_.size()) {
      Fail("message too short");
      return 0;
    }
    return b_[pos_++];
  }
  int U16() {
    // Each half goes through U8, so a failure in the middle still yields 0 for the missing half.
    const int hi = U8();
    const int lo = U8();
    return hi << 8 | lo;
  }
  std::uint32_t U32() {
    const auto hi = static_cast<std::uint32_t>(U16());
    const auto lo = static_cast<std::uint32_t>(U16());
    return hi << 16 | lo;
  }
  // The value is returned even when out of range. Callers store it, but Decode discards the whole
  // message once Ok() is false, so the stored value is never seen.
  int Ranged(int low, int high, const char* what) {
    const int v = U8();
    if (Ok() && (v < low || v > high)) Fail(std::string(what) + " out of range");
    return v;
  }
  void Bytes(std::span<std::uint8_t> out) {
    for (auto& b : out) b = static_cast<std::uint8_t>(U8());
  }
  // printable: only the characters the game's font draws; otherwise any byte (a raw name).
  std::string Str(std::size_t max, bool printable, const char* what) {
    // The length byte comes first. The two checks after it run in order, so an over-long field
    // reports "too long" even when the packet is also short.
    const std::size_t n = static_cast<std::size_t>(U8());
    if (!Ok()) return {};
    if (n > max) {
      Fail(std::string(what) + " too long");
      return {};
    }
    // Comparing the remaining bytes instead of pos_ + n cannot overflow, since pos_ never passes
    // b_.size().
    if (b_.size() - pos_ < n) {
      Fail("message too short");
      return {};
    }
    std::string s(reinterpret_cast<const char*>(b_.data() + pos_), n);
    pos_ += n;
    // Printable fields accept only ASCII 32 to 126, space through tilde. Any other byte fails the
    // read, though the string has already been consumed.
    if (printable && !std::all_of(s.begin(), s.end(), [](char c) { return c >= 32 && c <= 126; })) {
      Fail(std::string(what) + " holds a character that cannot be shown");
    }
    return s;
  }
  // A name the server sends: UTF-8 as CleanName leaves it (at most kMaxNameBytes bytes, 16 characters).
  std::string Name() {
    std::string s = Str(kMaxNameBytes, false, "name");
    // A name counts as clean only when CleanName returns it unchanged. So the client rejects any
    // name the server would not have produced itself.
    if (Ok() && !IsCleanName(s)) Fail("name is not as the table cleans names");
    return s;
  }
  // A list of distinct card codes of the pack, between min and max of them.
  std::vector<int> Cards(std::size_t min, std::size_t max, const char* what) {
    const std::size_t n = static_cast<std::size_t>(U8());
    if (!Ok()) return {};
    if (n < min || n > max) {
      Fail(std::string("count of ") + what + " out of range");
      return {};
    }
    std::vector<int> codes;
    // Indexed by card code to catch repeats. It is only reached after Card has accepted the code.
    std::array<bool, 64> seen{};
    // Stops at the first bad card, so codes holds only the cards read before it.
    for (std::size_t i = 0; i < n && Ok(); ++i) {
      const int c = Card(what);
      if (!Ok()) break;
      // A repeat is recorded as a failure, but the loop exits on the next Ok() check. The
      // duplicate is still pushed, which is harmless because the message is discarded.
      if (seen[c]) Fail(std::string("a card repeated in ") + what);
      seen[c] = true;
      codes.push_back(c);
    }
    return codes;
  }
  int Card(const char* what) {
    const int c = U8();
    if (Ok() && !Card_Module::InPack(c)) Fail(std::string("a card code outside the pack in ") + what);
    return c;
  }

 private:
  std::span<const std::uint8_t> b_;
  std::size_t pos_ = 0;
  std::string error_;
};

// Field order here must match ReadBody's Hello case exactly. Version comes first so that a server
// can read it even when the rest is laid out differently.
void Write(Writer& w, const Hello& m) {
  w.U16(m.Version);
  w.Str(m.Code, kMaxCodeLength);
  w.Str(m.Name, kMaxRawName);
  w.U8(m.Seat >= 0 && m.Seat <= 3 ? m.Seat : kAnySeat);
  w.Bytes(m.Rejoin);
}
void Write(Writer& w, const Play& m) {
  w.U8(m.Card);
  w.Cards(m.Taken);
}
void Write(Writer&, const Start&) {}
void Write(Writer&, const Next&) {}
void Write(Writer&, const Pause&) {}
void Write(Writer&, const Resume&) {}
void Write(Writer&, const Leave&) {}
// The rejoin token is written as raw bytes between the seat and the code. Its size is fixed by the
// container, so both ends must agree on it.
void Write(Writer& w, const Welcome& m) {
  w.U8(m.Seat);
  w.Bytes(m.Rejoin);
  w.Str(m.Code, kMaxCodeLength);
  w.U8(m.AcesMode ? 1 : 0);
  w.U8(static_cast<int>(m.TableLevel));
  w.U8(m.Watching ? 1 : 0);
  w.U32(m.SilenceMs);
}
void Write(Writer& w, const Refused& m) {
  w.U8(static_cast<int>(m.Reason));
  w.Str(m.Text, kMaxTextLength);
}
// No seat count is written. Reader and writer both loop over Seats::Seat, so its fixed length is
// part of the layout.
void Write(Writer& w, const Seats& m) {
  w.U8(m.Started ? 1 : 0);
  for (const SeatInfo& s : m.Seat) {
    w.U8(static_cast<int>(s.Who));
    w.Str(s.Name, kMaxNameBytes);
  }
}
// ReadBody reads Round before the table cards and derives their expected count from it. The order
// of these fields therefore matters.
void Write(Writer& w, const Deal& m) {
  w.U16(m.HandNo);
  w.U8(m.FirstSeat);
  w.U8(m.Round);
  w.Cards(m.Cards);
  w.Cards(m.Table);
  w.U8(m.Stock);
  w.U16(m.MatchWe);
  w.U16(m.MatchThey);
}
void Write(Writer& w, const Turn& m) { w.U8(m.Seat); }
void Write(Writer& w, const Played& m) {
  w.U8(m.Seat);
  w.U8(m.Card);
  w.Cards(m.Taken);
  w.U8(m.Sweep ? 1 : 0);
  w.U8(m.PlayNo);
  w.U32(m.Digest);
}
// Six single bytes in this order. ReadSide must read them in the same order.
void WriteSide(Writer& w, const SideScore& s) {
  for (int v : {s.Cards, s.Coins, s.Seven, s.Prime, s.Sweeps, s.Points}) w.U8(v);
}
void Write(Writer& w, const HandEnd& m) {
  w.U16(m.HandNo);
  WriteSide(w, m.We);
  WriteSide(w, m.They);
  w.U16(m.MatchWe);
  w.U16(m.MatchThey);
  w.U8(m.MatchOver ? 1 : 0);
}
void Write(Writer& w, const MatchEnd& m) {
  w.U16(m.MatchWe);
  w.U16(m.MatchThey);
}
void Write(Writer& w, const Paused& m) { w.Str(m.Name, kMaxNameBytes); }
void Write(Writer& w, const Resumed& m) { w.Str(m.Name, kMaxNameBytes); }
void Write(Writer& w, const Notice& m) {
  w.U8(static_cast<int>(m.Code));
  w.Str(m.Name, kMaxNameBytes);
  w.Str(m.Other, kMaxNameBytes);
}
void Write(Writer& w, const TableEnded& m) {
  w.U8(static_cast<int>(m.Reason));
  w.Str(m.Text, kMaxTextLength);
}

// The primary template has no definition. Only the message types specialized below can be encoded,
// each with the type byte that Encode writes first.
template <typename T>
constexpr MsgType TypeOf();
template <> constexpr MsgType TypeOf<Hello>() { return MsgType::Hello; }
template <> constexpr MsgType TypeOf<Play>() { return MsgType::Play; }
template <> constexpr MsgType TypeOf<Start>() { return MsgType::Start; }
template <> constexpr MsgType TypeOf<Next>() { return MsgType::Next; }
template <> constexpr MsgType TypeOf<Pause>() { return MsgType::Pause; }
template <> constexpr MsgType TypeOf<Resume>() { return MsgType::Resume; }
template <> constexpr MsgType TypeOf<Leave>() { return MsgType::Leave; }
template <> constexpr MsgType TypeOf<Welcome>() { return MsgType::Welcome; }
template <> constexpr MsgType TypeOf<Refused>() { return MsgType::Refused; }
template <> constexpr MsgType TypeOf<Seats>() { return MsgType::Seats; }
template <> constexpr MsgType TypeOf<Deal>() { return MsgType::Deal; }
template <> constexpr MsgType TypeOf<Turn>() { return MsgType::Turn; }
template <> constexpr MsgType TypeOf<Played>() { return MsgType::Played; }
template <> constexpr MsgType TypeOf<HandEnd>() { return MsgType::HandEnd; }
template <> constexpr MsgType TypeOf<MatchEnd>() { return MsgType::MatchEnd; }
template <> constexpr MsgType TypeOf<Paused>() { return MsgType::Paused; }
template <> constexpr MsgType TypeOf<Resumed>() { return MsgType::Resumed; }
template <> constexpr MsgType TypeOf<Notice>() { return MsgType::Notice; }
template <> constexpr MsgType TypeOf<TableEnded>() { return MsgType::TableEnded; }

// Cards, Coins, Seven and Sweeps are range-checked. Prime and Points are accepted as any byte
// value.
SideScore ReadSide(Reader& r) {
  SideScore s;
  s.Cards = r.Ranged(0, 40, "cards");
  s.Coins = r.Ranged(0, 10, "coins");
  s.Seven = r.Ranged(0, 1, "seven of coins");
  s.Prime = r.U8();
  s.Sweeps = r.Ranged(0, 36, "sweeps");
  s.Points = r.U8();
  return s;
}

// The body of one message after its type byte.
std::optional<Message> ReadBody(MsgType type, Reader& r) {
  switch (type) {
    case MsgType::Hello: {
      Hello m;
      m.Version = static_cast<std::uint16_t>(r.U16());
      // A client of another version may lay out the rest otherwise: only its version is read.
      if (!r.Ok() || m.Version != kProtocolVersion) return m;
      m.Code = r.Str(kMaxCodeLength, true, "table code");
      m.Name = r.Str(kMaxRawName, false, "name");
      const int seat = r.U8();
      // 255 means "any seat" and 0 to 3 name a seat. Anything else fails, yet m.Seat still gets
      // the raw value, which is discarded with the message.
      if (r.Ok() && seat != kAnySeat && seat > 3) r.Fail("seat out of range");
      m.Seat = seat == kAnySeat ? -1 : seat;
      r.Bytes(m.Rejoin);
      return m;
    }
    case MsgType::Play: {
      Play m;
      m.Card = r.Card("the played card");
      m.Taken = r.Cards(0, kMaxTaken, "the taken cards");
      // A card cannot be both played and taken in one play.
      if (r.Ok() && std::find(m.Taken.begin(), m.Taken.end(), m.Card) != m.Taken.end()) {
        r.Fail("the played card among the taken cards");
      }
      return m;
    }
    case MsgType::Start:
      return Start{};
    case MsgType::Next:
      return Next{};
    case MsgType::Pause:
      return Pause{};
    case MsgType::Resume:
      return Resume{};
    case MsgType::Leave:
      return Leave{};
    case MsgType::Welcome: {
      Welcome m;
      m.Seat = r.Ranged(0, 3, "seat");
      r.Bytes(m.Rejoin);
      m.Code = r.Str(kMaxCodeLength, true, "table code");
      m.AcesMode = r.Ranged(0, 1, "mode") == 1;
      m.TableLevel = static_cast<Level>(r.Ranged(0, 2, "level"));
      m.Watching = r.Ranged(0, 1, "watching flag") == 1;
      m.SilenceMs = r.U32();
      // A watcher has no seat to reclaim, so its token must be all zeros. Any nonzero byte fails
      // the read.
      if (m.Watching && std::any_of(m.Rejoin.begin(), m.Rejoin.end(), [](std::uint8_t b) { return b != 0; })) {
        r.Fail("a watcher with a token");
      }
      return m;
    }
    case MsgType::Refused: {
      Refused m;
      m.Reason = static_cast<RefuseReason>(r.Ranged(1, 8, "reason"));
      m.Text = r.Str(kMaxTextLength, true, "text");
      return m;
    }
    case MsgType::Seats: {
      Seats m;
      m.Started = r.Ranged(0, 1, "lobby flag") == 1;
      for (SeatInfo& s : m.Seat) {
        s.Who = static_cast<Holder>(r.Ranged(0, 3, "seat holder"));
        s.Name = r.Name();
      }
      return m;
    }
    case MsgType::Deal: {
      Deal m;
      m.HandNo = r.U16();
      m.FirstSeat = r.Ranged(0, 3, "first seat");
      m.Round = r.Ranged(1, 3, "round");
      m.Cards = r.Cards(0, 3, "the dealt cards");
      // Reading 0 to 3 cards and then refusing 1 or 2 leaves exactly two valid counts. Either the
      // deal gives no cards, or it gives a full hand of three.
      if (r.Ok() && m.Cards.size() != 0 && m.Cards.size() != 3) r.Fail("count of the dealt cards out of range");
      // Round 1 carries exactly four table cards and rounds 2 and 3 carry none. This uses the
      // Round value read just above.
      const std::size_t table = m.Round == 1 ? 4 : 0;
      m.Table = r.Cards(table, table, "the table cards");
      m.Stock = r.Ranged(0, 36, "stock");
      m.MatchWe = r.U16();
      m.MatchThey = r.U16();
      // Each table card is checked against the dealt cards. A card in both lists fails the read,
      // and the check runs only while Ok().
      for (int c : m.Table) {
        if (r.Ok() && std::find(m.Cards.begin(), m.Cards.end(), c) != m.Cards.end()) {
          r.Fail("a card both dealt and on the table");
        }
      }
      return m;
    }
    case MsgType::Turn:
      return Turn{r.Ranged(0, 3, "seat")};
    case MsgType::Played: {
      Played m;
      m.Seat = r.Ranged(0, 3, "seat");
      m.Card = r.Card("the played card");
      m.Taken = r.Cards(0, kMaxTaken, "the taken cards");
      m.Sweep = r.Ranged(0, 1, "sweep flag") == 1;
      m.PlayNo = r.Ranged(1, 36, "play number");
      m.Digest = r.U32();
      if (r.Ok() && std::find(m.Taken.begin(), m.Taken.end(), m.Card) != m.Taken.end()) {
        r.Fail("the played card among the taken cards");
      }
      return m;
    }
    case MsgType::HandEnd: {
      HandEnd m;
      m.HandNo = r.U16();
      m.We = ReadSide(r);
      m.They = ReadSide(r);
      m.MatchWe = r.U16();
      m.MatchThey = r.U16();
      m.MatchOver = r.Ranged(0, 1, "match flag") == 1;
      return m;
    }
    case MsgType::MatchEnd: {
      MatchEnd m;
      m.MatchWe = r.U16();
      m.MatchThey = r.U16();
      return m;
    }
    case MsgType::Paused:
      return Paused{r.Name()};
    case MsgType::Resumed:
      return Resumed{r.Name()};
    case MsgType::Notice: {
      Notice m;
      m.Code = static_cast<NoticeCode>(r.Ranged(1, kLastNoticeCode, "notice"));
      m.Name = r.Name();
      m.Other = r.Name();
      return m;
    }
    case MsgType::TableEnded: {
      TableEnded m;
      m.Reason = static_cast<EndReason>(r.Ranged(1, 3, "reason"));
      m.Text = r.Str(kMaxTextLength, true, "text");
      return m;
    }
  }
  // Reached only for a type byte that KnownType let through but that matches no case.
  r.Fail("unknown message type");
  return std::nullopt;
}

// Two ranges of type bytes, 0x01 to 0x07 and 0x81 to 0x8C. Decode rejects anything else before
// reading any body.
bool KnownType(int t) { return (t >= 0x01 && t <= 0x07) || (t >= 0x81 && t <= 0x8C); }

// Only the low byte of each value is mixed. For example, a value of 256 mixes the same as 0.
void Mix(std::uint32_t& h, int byte) {
  h ^= static_cast<std::uint8_t>(byte);
  h *= 16777619u;
}

// Sorting makes the digest ignore card order. The kListEnd byte marks where each list stops, so
// moving a card from one list to the next changes the digest. For example, Table {5} with OwnPile
// {} differs from Table {} with OwnPile {5}.
void MixSorted(std::uint32_t& h, std::vector<int>& codes) {
  std::sort(codes.begin(), codes.end());
  for (int c : codes) Mix(h, c);
  Mix(h, kListEnd);
}

}  // namespace

// True for the alternatives at indices 0 through 6, so the order of Message's alternatives decides
// which messages count as sent by a client.
bool FromClient(const Message& m) { return m.index() <= 6; }

std::vector<std::uint8_t> Encode(const Message& m) {
  Writer w;
  std::visit(
      [&](const auto& msg) {
        // The type byte comes first, and ReadBody uses it to choose the layout for the rest.
        w.U8(static_cast<int>(TypeOf<std::decay_t<decltype(msg)>>()));
        Write(w, msg);
      },
      m);
  return w.Take();
}

Decoded Decode(std::span<const std::uint8_t> bytes) {
  Decoded d;
  // Checks run cheapest first: empty, then over-size, then the type byte, then the body. The first
  // failure is returned with Msg left empty.
  if (bytes.empty()) {
    d.Error = "empty message";
    return d;
  }
  if (bytes.size() > kMaxMessageSize) {
    d.Error = "message longer than " + std::to_string(kMaxMessageSize) + " bytes";
    return d;
  }
  if (!KnownType(bytes[0])) {
    d.Error = "unknown message type";
    return d;
  }
  Reader r(bytes.subspan(1));
  std::optional<Message> m = ReadBody(static_cast<MsgType>(bytes[0]), r);
  const bool otherVersion = m && std::holds_alternative<Hello>(*m) &&
                            std::get<Hello>(*m).Version != kProtocolVersion;
  // Trailing bytes fail every message except a HELLO of another version. For example, a START
  // carrying one extra byte fails here.
  if (r.Ok() && !otherVersion && !r.AtEnd()) r.Fail("bytes after the message's end");
  if (!r.Ok()) {
    d.Error = r.Error();
    return d;
  }
  d.Msg = std::move(m);
  return d;
}

std::string NoticeText(const Notice& n) {
  // The names are the players' own; %1$s is the one the notice is about.
  const char* name = n.Name.c_str();
  // Each case fills its format string with the players' names through Printf. A code outside the
  // enum falls through to an empty string.
  switch (n.Code) {
    case NoticeCode::Left:
      return Printf(_("%s left; the computer plays their seat"), name);
    case NoticeCode::Back:
      return Printf(_("%s is back at the table"), name);
    case NoticeCode::TakesSeat:
      // TRANSLATORS: a newcomer (%1$s) takes over the seat of a player who left (%2$s).
      return Printf(_("%1$s takes %2$s's seat"), name, n.Other.c_str());
    case NoticeCode::SitsDown:
      return Printf(_("%s sits down at the table"), name);
    case NoticeCode::WaitingFor:
      return Printf(_("Waiting for %s..."), name);
    case NoticeCode::PlayedFor:
      return Printf(_("Time is up: the computer played for %s"), name);
    case NoticeCode::Watching:
      return Printf(_("%s watches and sits down at the next deal"), name);
  }
  return {};
}

std::string CleanName(std::string_view raw) {
  std::string out;
  std::size_t characters = 0;
  // Stops after kMaxNameLength kept characters, with spaces counted, and ignores whatever input
  // remains.
  for (std::size_t at = 0; at < raw.size() && characters < kMaxNameLength;) {
    const utf8::Step step = utf8::Decode(raw, at);
    at += step.Bytes;
    // Invalid UTF-8, and any character AsNameCharacter does not return a value for, is dropped.
    // Decoding still moves past it by step.Bytes.
    const std::optional<char32_t> code = step.Valid ? AsNameCharacter(step.Code) : std::nullopt;
    if (!code) continue;
    // Drops leading spaces and collapses runs of spaces. For example, "  Ann   Bo " becomes "Ann
    // Bo ", and the trailing space is then trimmed just below.
    if (*code == ' ' && (out.empty() || out.back() == ' ')) continue;
    utf8::Append(out, *code);
    ++characters;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The size test runs first and short-circuits. A clean name is one that cleaning leaves the same.
bool IsCleanName(std::string_view name) { return name.size() <= kMaxNameBytes && CleanName(name) == name; }

// Accepts 1 to kMaxCodeLength ASCII letters or digits, in either case.
bool ValidCode(std::string_view code) {
  return !code.empty() && code.size() <= kMaxCodeLength &&
         std::all_of(code.begin(), code.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
         });
}

// f is taken by value, so MixSorted sorts copies and leaves the caller's lists alone. HandSizes
// are mixed in seat order without sorting, so their order counts.
std::uint32_t ViewDigest(ViewFacts f) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  MixSorted(h, f.Hand);
  for (int n : f.HandSizes) Mix(h, n);
  Mix(h, f.Stock);
  MixSorted(h, f.Table);
  MixSorted(h, f.OwnPile);
  MixSorted(h, f.OtherPile);
  Mix(h, f.OwnSweeps);
  Mix(h, f.OtherSweeps);
  Mix(h, f.PlayNo);
  return h;
}

}  // namespace quindora::net
