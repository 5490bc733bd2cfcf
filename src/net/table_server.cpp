// One table's authority: the true game on the engine, the people at its seats and what each is told.
#include "net/table_server.h"

#include <sys/random.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <stdexcept>
#include <utility>

#include "game/frame_logic.h"
#include "game/game_main.h"
#include "game/strong_ai.h"
#include "net/seat_digest.h"
#include "i18n/utf8.h"
#include "rules/card_module.h"
#include "rules/table_layout.h"

namespace quindora::net {
namespace {

using namespace GameMain;

constexpr std::uint64_t kFrameMillis = 16;
constexpr int kHandPlays = 36;

// The first stock place of each of a hand's three deals, and the table's four cards of the first.
constexpr int RoundStart(int round) { return round == 1 ? 0 : round == 2 ? 16 : 28; }
constexpr int kTableStart = 12;
constexpr int StockAfter(int round) { return round == 1 ? 24 : round == 2 ? 12 : 0; }

// Two PAUSE or RESUME a second from one person are taken; more are ignored.
constexpr std::uint64_t kPauseControlWindowMs = 1000;

// Names compare without regard to letter case, the accented and Greek capitals too.
std::string Lower(std::string_view s) { return utf8::FoldCase(s); }

bool AnyByte(const Token& t) {
  return std::any_of(t.begin(), t.end(), [](std::uint8_t b) { return b != 0; });
}

bool SeatTurnOpen(const Game& g, int seat) {
  if (g.GameState != Phase::NormalPlay || g.CurrentSeat != seat || AnyCardMoving(g)) return false;
  return seat == 0 ? g.HumanAwaited && !g.ClickTaken : g.ChoosingSeat == seat;
}

// Whether some cards of the table (at most four, as the capture test counts them) add up to `value`.
bool SomeSumOf(const std::vector<int>& values, int value) {
  const int n = static_cast<int>(values.size());
  for (int a = 0; a < n; ++a) {
    if (values[a] == value) return true;
    for (int b = a + 1; b < n; ++b) {
      if (values[a] + values[b] == value) return true;
      for (int c = b + 1; c < n; ++c) {
        if (values[a] + values[b] + values[c] == value) return true;
        for (int d = c + 1; d < n; ++d) {
          if (values[a] + values[b] + values[c] + values[d] == value) return true;
        }
      }
    }
  }
  return false;
}

Level LevelByte(AiLevel level) {
  switch (level) {
    case AiLevel::Strong:
      return Level::Strong;
    case AiLevel::Expert:
      return Level::Expert;
    case AiLevel::Normal:
      break;
  }
  return Level::Normal;
}

SideScore ScoreOf(const TeamScore& t, int cards) {
  return SideScore{cards, t.CoinsCount, t.SevenOfCoins, t.PrimeTotal, t.Sweeps, t.Total};
}

}  // namespace

Token FreshToken() {
  Token t{};
  do {
    std::size_t got = 0;
    while (got < t.size()) {
      const ssize_t n = getrandom(t.data() + got, t.size() - got, 0);
      if (n < 0 && errno == EINTR) continue;
      // The kernel's source does not fail once it is up; a token that could be guessed is worse than none.
      if (n <= 0) throw std::runtime_error("the system's random source cannot be read");
      got += static_cast<std::size_t>(n);
    }
  } while (!AnyByte(t));  // all zero means "no token"
  return t;
}

std::optional<std::string> RefusePlay(const Game& g, int seat, const Play& play) {
  const auto hand = std::span<const int>(g.HandCodes[seat].data(), std::clamp(g.HandCount[seat], 0, 13));
  if (std::find(hand.begin(), hand.end(), play.Card) == hand.end()) return "that card is not in your hand";
  std::vector<int> table(g.TableCodes.begin(), g.TableCodes.begin() + std::clamp(g.TableCodeCount, 0, 31));
  std::vector<int> values;
  for (int c : table) values.push_back(Card_Module::CardValue(c));
  const int v = Card_Module::CardValue(play.Card);
  int sum = 0;
  for (int c : play.Taken) {
    if (std::find(table.begin(), table.end(), c) == table.end()) return "a taken card is not on the table";
    sum += Card_Module::CardValue(c);
  }
  if (g.AcesMode && v == 1 && !table.empty()) {
    if (play.Taken.size() != table.size()) return "the ace takes the whole table";
    return std::nullopt;
  }
  if (play.Taken.empty()) {
    if (SomeSumOf(values, v)) return "that card can take, so it must";
    return std::nullopt;
  }
  if (sum != v) return "the taken cards do not add up to the played card";
  const bool single = std::find(values.begin(), values.end(), v) != values.end();
  if (play.Taken.size() > 1 && single) return "a card of the same value lies on the table: it must be taken alone";
  return std::nullopt;
}

Table::Table(int number, std::string code, const TableSettings& settings, std::uint64_t seed, std::ostream& log,
             std::ostream& err, bool numberInLog)
    : number_(number),
      code_(std::move(code)),
      settings_(settings),
      err_(err),
      services_(seed, err),
      log_(log, settings.LogPlays, numberInLog ? "\"table_no\":" + std::to_string(number) : "") {
  g_.AcesMode = settings.AcesMode;
  g_.SideLevel = {settings.TableLevel, settings.TableLevel};
  g_.AiSeed = VELMO_AI::AiSeedForRun(seed);
  ComputeTableLayout(g_.Layout, "Royal", "800x600", false);
  g_.CardHeight = CardHeightFor("Royal");
  Card_Module::InitTargetScore(g_);
  g_.Headless = true;
  log_.OnPlay = [this](const Game& g, const SettledPlay& p) {
    Event e;
    e.What = Event::PlayDone;
    e.Play.Seat = p.Seat;
    e.Play.Card = p.Card;
    e.Play.Taken = p.Taken;
    e.Play.Sweep = p.Sweep;
    e.Play.PlayNo = p.N;
    // Both views from one reading of the seat: a watcher told the hand later needs the public one too.
    for (int s = 0; s < 4; ++s) {
      ViewFacts facts = FactsOf(g, s);
      e.Digests[s] = ViewDigest(facts);
      facts.Hand.clear();
      e.PublicDigests[s] = ViewDigest(facts);
    }
    history_.push_back(e);
    SendEventToAll(e);
  };
}

bool Table::HoldsPerson() const {
  return std::any_of(seats_.begin(), seats_.end(), [](const SeatState& s) { return s.Who == Holder::Person; });
}

std::string Table::SeatName(int seat) const {
  return seats_[seat].Name.empty() ? "Player " + std::to_string(seat + 1) : seats_[seat].Name;
}

bool Table::SeatFree(int seat, std::uint64_t now) const {
  const SeatState& st = seats_[seat];
  if (st.Watcher) return false;
  if (st.Who == Holder::Computer) return true;
  // A seat kept for someone who left is theirs alone, by token, until the rejoin time has passed.
  return st.Who == Holder::Away && now - st.LeftAt > settings_.RejoinMs;
}

int Table::FreeSeats(std::uint64_t now) const {
  int n = 0;
  for (int s = 0; s < 4; ++s) n += SeatFree(s, now) ? 1 : 0;
  return n;
}

// A name no one else at the table goes by (letter case aside): "Player N" for none or for "computer", and a
// number added to a name already there.
std::string Table::UniqueName(std::string name, int seat) const {
  if (name.empty() || Lower(name) == "computer") name = "Player " + std::to_string(seat + 1);
  const auto taken = [&](const std::string& candidate) {
    const std::string low = Lower(candidate);
    if (low == "computer") return true;
    for (int s = 0; s < 4; ++s) {
      if (s != seat && seats_[s].Who != Holder::Computer && Lower(seats_[s].Name) == low) return true;
      if (seats_[s].Watcher && Lower(*seats_[s].Watcher) == low) return true;
    }
    return false;
  };
  for (int n = 2; taken(name) && n < 100; ++n) {
    const std::string suffix = " " + std::to_string(n);
    std::string base(utf8::Prefix(name, kMaxNameLength - suffix.size()));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    const std::string candidate = base + suffix;
    if (!taken(candidate)) return candidate;
  }
  return name;
}

void Table::NoticeToOthers(int seat, const Notice& n) {
  for (int s = 0; s < 4; ++s) {
    if (s != seat && seats_[s].Who == Holder::Person) out_.push_back({s, n});
    if (WatcherOf(s) != seat && seats_[s].Watcher) out_.push_back({WatcherOf(s), n});
  }
}

Table::Seating Table::Sit(const Hello& hello, std::uint64_t now) {
  int seat = -1;
  if (AnyByte(hello.Rejoin)) {
    for (int s = 0; s < 4 && seat < 0; ++s) {
      const SeatState& st = seats_[s];
      // A person whose cut the server has not noticed yet comes back with their token too.
      const bool kept = st.Who == Holder::Person || (st.Who == Holder::Away && now - st.LeftAt <= settings_.RejoinMs);
      const bool own = st.Rejoin == hello.Rejoin || (AnyByte(st.CameBackWith) && st.CameBackWith == hello.Rejoin);
      if (kept && own) seat = s;
    }
  }
  if (seat >= 0) {
    SeatState& st = seats_[seat];
    const bool wasAway = st.Who == Holder::Away;
    st.Who = Holder::Person;
    if (!CleanName(hello.Name).empty()) st.Name = UniqueName(CleanName(hello.Name), seat);
    st.CameBackWith = hello.Rejoin;
    st.Rejoin = FreshToken();  // the old one has been on the wire for as long as the old connection lived
    st.Next = false;
    st.Silent = false;
    early_[seat].reset();
    if (seat > 0) SetSeatOutside(g_, seat, true);
    g_.Outside.HasPlay[seat] = false;
    out_.push_back({seat, SeatWelcome(seat)});
    SendSeats();
    TellHandSoFar(seat);
    if (started_ && wasAway) NoticeToOthers(seat, Notice{NoticeCode::Back, SeatName(seat), ""});
    return {seat, std::nullopt};
  }

  // A newcomer: a seat nobody holds, keeps or waits for.
  if (hello.Seat >= 0) {
    if (!SeatFree(hello.Seat, now)) {
      return {-1, Refused{RefuseReason::SeatTaken, "seat " + std::to_string(hello.Seat) + " is taken"}};
    }
    seat = hello.Seat;
  }
  for (int s = 0; s < 4 && seat < 0; ++s) {
    if (SeatFree(s, now)) seat = s;
  }
  if (seat < 0) return {-1, Refused{RefuseReason::TableFull, "every seat at this table is taken"}};
  const std::string name = UniqueName(CleanName(hello.Name), seat);
  const Welcome welcome{seat, {}, code_, settings_.AcesMode, LevelByte(settings_.TableLevel), false,
                        static_cast<std::uint32_t>(settings_.SilenceMs)};

  if (started_) {
    // The hand's cards at this seat were dealt to someone else: the newcomer watches until the next deal.
    seats_[seat].Watcher = name;
    Welcome w = welcome;
    w.Watching = true;
    const int who = WatcherOf(seat);
    out_.push_back({who, w});
    SendSeats();
    for (const Event& e : history_) SendEvent(e, who, false);
    if (paused_) out_.push_back({who, Paused{pausedBy_ >= 0 ? SeatName(pausedBy_) : ""}});
    NoticeToOthers(who, Notice{NoticeCode::Watching, name, ""});
    return {who, std::nullopt};
  }

  SeatState& st = seats_[seat];
  st = SeatState{};
  st.Who = Holder::Person;
  st.Name = name;
  st.Rejoin = FreshToken();
  early_[seat].reset();
  if (seat > 0) SetSeatOutside(g_, seat, true);
  g_.Outside.HasPlay[seat] = false;
  Welcome w = welcome;
  w.Rejoin = st.Rejoin;
  out_.push_back({seat, w});
  SendSeats();
  return {seat, std::nullopt};
}

// At a deal every hand is empty: whoever watches takes their seat now and is dealt its cards from here on.
void Table::SeatWatchers() {
  bool changed = false;
  for (int seat = 0; seat < 4; ++seat) {
    SeatState& st = seats_[seat];
    if (!st.Watcher) continue;
    const std::string name = *st.Watcher;
    const std::string leaver = st.Who == Holder::Away ? st.Name : "";
    st = SeatState{};
    st.Who = Holder::Person;
    st.Name = name;
    st.Rejoin = FreshToken();
    st.Since = history_.size();
    early_[seat].reset();
    if (seat > 0) SetSeatOutside(g_, seat, true);
    g_.Outside.HasPlay[seat] = false;
    out_.push_back({WatcherOf(seat), SeatWelcome(seat), false, seat});
    NoticeToOthers(seat, leaver.empty() ? Notice{NoticeCode::SitsDown, name, ""}
                                        : Notice{NoticeCode::TakesSeat, name, leaver});
    changed = true;
  }
  if (changed) SendSeats();
}

void Table::MakeComputer(int seat) {
  if (seat > 0) SetSeatOutside(g_, seat, false);
  g_.Outside.HasPlay[seat] = false;
  early_[seat].reset();
}

void Table::Leave(int seat, std::uint64_t now) {
  if (seat < 0 || seat > 7) return;
  if (IsWatcher(seat)) {
    if (!seats_[SeatOf(seat)].Watcher) return;
    seats_[SeatOf(seat)].Watcher.reset();
    SendSeats();
    return;
  }
  if (seats_[seat].Who != Holder::Person) return;
  SeatState& st = seats_[seat];
  // Before the first deal the seat is simply free again.
  st.Who = started_ ? Holder::Away : Holder::Computer;
  st.LeftAt = now;
  st.Silent = false;
  if (!started_) st.Name.clear();
  MakeComputer(seat);
  if (started_) NoticeToOthers(seat, Notice{NoticeCode::Left, SeatName(seat), ""});
  // A pause lasts no longer than its person stays.
  if (paused_ && pausedBy_ == seat) EndPause();
  SendSeats();
}

void Table::EndPause() {
  paused_ = false;
  pausedBy_ = -1;
  Broadcast(Resumed{""});
}

bool Table::TakePauseControl(int seat, std::uint64_t now) {
  std::array<std::uint64_t, 2>& t = seats_[seat].PauseTimes;
  if (t[0] != 0 && now - t[0] < kPauseControlWindowMs) return false;
  t[0] = t[1];
  t[1] = now == 0 ? 1 : now;
  return true;
}

std::optional<int> Table::AwaitedSeat() const {
  if (!started_ || paused_ || !WaitingForPerson()) return std::nullopt;
  return g_.CurrentSeat;
}

void Table::SeatSilent(int seat, bool silent) {
  if (seat < 0 || seat > 3 || seats_[seat].Who != Holder::Person || seats_[seat].Silent == silent) return;
  seats_[seat].Silent = silent;
  if (silent) NoticeToOthers(seat, Notice{NoticeCode::WaitingFor, SeatName(seat), ""});
}

std::optional<Refused> Table::Receive(int seat, const Message& m, std::uint64_t now) {
  if (IsWatcher(seat)) {
    // A watcher holds no seat yet: it may leave, and its plays are refused like any out of turn; the rest
    // is a seat holder's to say and is ignored.
    if (std::holds_alternative<Play>(m)) return Refused{RefuseReason::IllegalPlay, "you sit down at the next deal"};
    if (std::holds_alternative<net::Leave>(m)) Leave(seat, now);
    return std::nullopt;
  }
  seats_[seat].CameBackWith = Token{};  // heard from: the new token has come
  if (std::holds_alternative<Play>(m)) {
    if (!started_) return Refused{RefuseReason::IllegalPlay, "no hand is being played yet"};
    // The play of a turn the computer is making, or has just made, for this person out of time is late: it
    // is not taken, but the person's picture shows it, so it is compared with the computer's card.
    if (forcedPlay_[seat] == g_.PlayedCount) {
      latePlay_[seat] = std::get<Play>(m).Card;
      return std::nullopt;
    }
    if (ExpectedSeat() != seat || early_[seat] || g_.Outside.HasPlay[seat]) {
      if (forcedPlay_[seat] >= 0 && g_.PlayedCount <= forcedPlay_[seat] + 3) {
        latePlay_[seat] = std::get<Play>(m).Card;
        return std::nullopt;
      }
      return Refused{RefuseReason::IllegalPlay, "it is not your turn"};
    }
    early_[seat] = std::get<Play>(m);
  } else if (std::holds_alternative<Start>(m)) {
    // A hosted table is the host's to start (the host plays seat 0); a served one any person's.
    if (!started_ && (!settings_.Hosted || seat == 0)) Begin(now);
  } else if (std::holds_alternative<Next>(m)) {
    // The last card may still be settling here while a quick client already shows the score page.
    if (started_ && (g_.GameState == Phase::EndOfMatch || g_.PlayedCount >= kHandPlays)) {
      seats_[seat].Next = true;
      if (!firstNext_) firstNext_ = now;
    }
  } else if (std::holds_alternative<Pause>(m)) {
    if (!paused_ && TakePauseControl(seat, now)) {
      paused_ = true;
      pausedBy_ = seat;
      pausedAt_ = now;
      Broadcast(Paused{SeatName(seat)});
    }
  } else if (std::holds_alternative<Resume>(m)) {
    if (paused_ && TakePauseControl(seat, now)) {
      paused_ = false;
      pausedBy_ = -1;
      lastReal_ = now;
      Broadcast(Resumed{SeatName(seat)});
    }
  } else if (std::holds_alternative<net::Leave>(m)) {
    Leave(seat, now);
  } else {
    return Refused{RefuseReason::BadMessage, "that message is not a player's"};
  }
  return std::nullopt;
}

int Table::ExpectedSeat() const {
  if (!started_ || g_.GameState == Phase::EndOfMatch || g_.PlayedCount >= kHandPlays) return -1;
  if (SeatTurnOpen(g_, g_.CurrentSeat)) return g_.CurrentSeat;
  const bool dealing = g_.GameState == Phase::DealingCards || g_.GameState == Phase::Deal4 ||
                       (g_.GameState == Phase::Paused && g_.SavedState != Phase::NormalPlay);
  if (g_.PlayedCount == 0 && dealing) return g_.DealOrder[0];
  return (g_.CurrentSeat + 1) % 4;
}

void Table::Begin(std::uint64_t now) {
  started_ = true;
  lastReal_ = now;
  StartHand(g_, services_);
  hand_ = 1;
  first_ = g_.CurrentSeat;
  log_.NewHand(hand_);
  SendSeats();
}

bool Table::WaitingForPerson() const {
  const int s = g_.CurrentSeat;
  if (!SeatTurnOpen(g_, s) || seats_[s].Who != Holder::Person) return false;
  if (forcedPlay_[s] == g_.PlayedCount) return false;  // out of time: the computer plays this turn
  return !g_.Outside.HasPlay[s] && !early_[s];
}

// A person's turn open longer than the table's limit (its clock stopped while paused) is played by the
// computer; the person keeps the seat.
void Table::TurnTimer(std::uint64_t now) {
  if (!settings_.TurnLimitMs || !WaitingForPerson()) {
    timedTurn_ = -1;
    return;
  }
  const int s = g_.CurrentSeat;
  const int turn = g_.PlayedCount * 4 + s;
  if (timedTurn_ != turn) {
    timedTurn_ = turn;
    turnSince_ = now;
    return;
  }
  if (now - turnSince_ < *settings_.TurnLimitMs) return;
  forcedPlay_[s] = g_.PlayedCount;
  if (s > 0) SetSeatOutside(g_, s, false);
  timedTurn_ = -1;
  Broadcast(Notice{NoticeCode::PlayedFor, SeatName(s), ""});
}

bool Table::NextHandReady(std::uint64_t now) const {
  if (settings_.StopAfterMatches > 0 && matches_ >= settings_.StopAfterMatches) return false;
  bool all = true;
  for (const SeatState& s : seats_) all = all && (s.Who != Holder::Person || s.Next);
  return all || (firstNext_ && now - *firstNext_ >= settings_.NextWaitMs);
}

bool Table::CanRun() const {
  // A table at a player's pace waits for its frames' times instead (Ticking).
  if (!settings_.Fast || !started_ || paused_ || WaitingForPerson()) return false;
  if (g_.GameState == Phase::EndOfMatch) {
    if (settings_.StopAfterMatches > 0 && matches_ >= settings_.StopAfterMatches) return false;
    return std::all_of(seats_.begin(), seats_.end(),
                       [](const SeatState& s) { return s.Who != Holder::Person || s.Next; });
  }
  return true;
}

// A late play whose card is not the one the computer played for that turn left the person's picture out of
// step with the table: the hand is told again to that seat from its start, as after a rejoin, and the
// picture is laid out afresh from it.
void Table::AnswerLatePlays() {
  for (int seat = 0; seat < 4; ++seat) {
    if (!latePlay_[seat] || forcedPlay_[seat] < 0) continue;
    // Answered once the computer's play has settled and is part of the hand as told.
    const auto forced = std::find_if(history_.rbegin(), history_.rend(), [&](const Event& e) {
      return e.What == Event::PlayDone && e.Play.Seat == seat && e.Play.PlayNo == forcedPlay_[seat] + 1;
    });
    if (forced == history_.rend()) continue;
    const int late = *std::exchange(latePlay_[seat], std::nullopt);
    if (forced->Play.Card == late) continue;  // the same card: still in step
    if (seats_[seat].Who == Holder::Person) TellHandAgain(seat);
  }
}

void Table::TellHandAgain(int seat) {
  out_.push_back({seat, SeatWelcome(seat)});
  TellHandSoFar(seat);
  if (SeatTurnOpen(g_, g_.CurrentSeat)) out_.push_back({seat, Turn{g_.CurrentSeat}});
}

Welcome Table::SeatWelcome(int seat) const {
  return Welcome{seat, seats_[seat].Rejoin, code_, settings_.AcesMode, LevelByte(settings_.TableLevel), false,
                 static_cast<std::uint32_t>(settings_.SilenceMs)};
}

void Table::TellHandSoFar(int seat) {
  for (std::size_t i = 0; i < history_.size(); ++i) SendEvent(history_[i], seat, i >= seats_[seat].Since);
  if (paused_) out_.push_back({seat, Paused{pausedBy_ >= 0 ? SeatName(pausedBy_) : ""}});
}

void Table::FeedPlays() {
  // A seat the computer played one turn for is the person's again once that play is made.
  for (int seat = 1; seat < 4; ++seat) {
    if (forcedPlay_[seat] >= 0 && g_.PlayedCount > forcedPlay_[seat] && seats_[seat].Who == Holder::Person &&
        !g_.Outside.Seat[seat]) {
      SetSeatOutside(g_, seat, true);
    }
  }
  const int s = g_.CurrentSeat;
  if (!early_[s] || !SeatTurnOpen(g_, s) || seats_[s].Who != Holder::Person || forcedPlay_[s] == g_.PlayedCount) return;
  const Play play = *early_[s];
  early_[s].reset();
  if (auto why = RefusePlay(g_, s, play)) {
    out_.push_back({s, Refused{RefuseReason::IllegalPlay, *why}, true});
    Leave(s, lastReal_);
    return;
  }
  OutsidePlay& next = g_.Outside.Next[s];
  next.Card = play.Card;
  next.TakenCount = static_cast<int>(play.Taken.size());
  std::copy(play.Taken.begin(), play.Taken.end(), next.Taken.begin());
  g_.Outside.HasPlay[s] = true;
}

void Table::Frame(std::uint64_t now) {
  AnswerLatePlays();
  FeedPlays();
  InputSnapshot in;
  const bool handOver = g_.GameState == Phase::EndOfMatch;
  if (handOver) {
    if (NextHandReady(now)) {
      in.MouseButton[kLeftButton] = true;  // the click that deals the next hand
      in.ButtonPressed[kLeftButton] = true;
    }
  } else {
    // Seat 0 is played through the input: by the person's plays or by the computer, whichever held the
    // seat when its turn opened, to the end of that play.
    if (g_.GameState == Phase::NormalPlay && g_.CurrentSeat == 0 && g_.HumanAwaited && !g_.ClickTaken) {
      seat0Outside_ = seats_[0].Who == Holder::Person && forcedPlay_[0] != g_.PlayedCount;
    }
    if (seat0Outside_) {
      outside0_.Act(g_, in);
    } else {
      computer0_.Act(g_, in);
    }
  }
  RunFrame(g_, services_, in);
  ++frames_;
  if (handOver && g_.GameState != Phase::EndOfMatch) {
    ++hand_;
    first_ = g_.CurrentSeat;
    log_.NewHand(hand_);
    history_.clear();
    announcedRound_ = 0;
    handEndSent_ = false;
    firstNext_.reset();
    forcedPlay_.fill(-1);
    latePlay_.fill(std::nullopt);
    for (SeatState& s : seats_) {
      s.Next = false;
      s.Since = 0;
    }
  }
  log_.Observe(g_);
  AnnounceDeal();
  if (g_.GameState == Phase::EndOfMatch && !handEndSent_) HandOver();
  const int s = g_.CurrentSeat;
  if (SeatTurnOpen(g_, s) && turnSent_ != g_.PlayedCount * 4 + s) {
    turnSent_ = g_.PlayedCount * 4 + s;
    Broadcast(Turn{s});
  }
  services_.now += kFrameMillis;
}

void Table::AnnounceDeal() {
  if (g_.DeckPos == 0 || g_.GameState == Phase::EndOfMatch) return;
  const int round = g_.DeckPos <= 16 ? 1 : g_.DeckPos <= 28 ? 2 : 3;
  while (announcedRound_ < round) {
    ++announcedRound_;
    Event e;
    e.What = Event::DealRound;
    e.Round = announcedRound_;
    if (announcedRound_ == 1) {
      e.End.HandNo = g_.HandNo;  // the hand's row and the match before it, kept for the deal messages
      e.End.MatchWe = g_.MatchWe;
      e.End.MatchThey = g_.MatchThey;
    } else if (!history_.empty()) {
      e.End = history_.front().End;
    }
    SeatWatchers();
    history_.push_back(e);
    SendEventToAll(e);
  }
}

void Table::HandOver() {
  handEndSent_ = true;
  tally_.HandEnded(g_);
  log_.HandEnded(g_);
  log_.WriteHand(g_, hand_, first_);
  Event e;
  e.What = Event::Ended;
  e.End.HandNo = history_.empty() ? 0 : history_.front().End.HandNo;
  e.End.We = ScoreOf(g_.WeScore, g_.WeCount);
  e.End.They = ScoreOf(g_.TheyScore, g_.TheyCount);
  e.End.MatchWe = g_.MatchWe;
  e.End.MatchThey = g_.MatchThey;
  e.End.MatchOver = g_.MatchOver;
  history_.push_back(e);
  SendEventToAll(e);
  if (g_.MatchOver) {
    ++matches_;
    Broadcast(MatchEnd{g_.MatchWe, g_.MatchThey});
  }
}

void Table::SendEventToAll(const Event& e) {
  for (int s = 0; s < 4; ++s) {
    if (seats_[s].Who == Holder::Person) SendEvent(e, s, true);
    if (seats_[s].Watcher) SendEvent(e, WatcherOf(s), false);
  }
}

// One moment of the hand for a seat's holder or watcher; without ownCards the seat's own cards stay out of
// it (a watcher, or a holder told of deals made before they sat down).
void Table::SendEvent(const Event& e, int who, bool ownCards) {
  const int seat = SeatOf(who);
  switch (e.What) {
    case Event::DealRound: {
      Deal d;
      d.HandNo = e.End.HandNo;
      d.FirstSeat = g_.DealOrder[0];
      d.Round = e.Round;
      const int slot = (seat - d.FirstSeat + 4) % 4;
      const int from = RoundStart(e.Round) + 3 * slot;
      if (ownCards) d.Cards.assign(g_.DeckOrder.begin() + from, g_.DeckOrder.begin() + from + 3);
      if (e.Round == 1) d.Table.assign(g_.DeckOrder.begin() + kTableStart, g_.DeckOrder.begin() + kTableStart + 4);
      d.Stock = StockAfter(e.Round);
      d.MatchWe = e.End.MatchWe;
      d.MatchThey = e.End.MatchThey;
      out_.push_back({who, d});
      break;
    }
    case Event::PlayDone: {
      Played p = e.Play;
      p.Digest = ownCards ? e.Digests[seat] : e.PublicDigests[seat];
      out_.push_back({who, p});
      break;
    }
    case Event::Ended:
      out_.push_back({who, e.End});
      break;
  }
}

void Table::Broadcast(const Message& m) {
  for (int s = 0; s < 4; ++s) {
    if (seats_[s].Who == Holder::Person) out_.push_back({s, m});
    if (seats_[s].Watcher) out_.push_back({WatcherOf(s), m});
  }
}

void Table::SendSeats() {
  Seats m;
  m.Started = started_;
  for (int s = 0; s < 4; ++s) {
    m.Seat[s] = seats_[s].Watcher ? SeatInfo{*seats_[s].Watcher, Holder::Waiting} : SeatInfo{seats_[s].Name, seats_[s].Who};
  }
  Broadcast(m);
}

void Table::Advance(std::uint64_t now, std::uint64_t maxFrames) {
  if (!opened_) {
    opened_ = true;
    openedAt_ = now;
  }
  if (!started_) {
    const std::size_t people =
        std::count_if(seats_.begin(), seats_.end(), [](const SeatState& s) { return s.Who == Holder::Person; });
    const bool startNow = !settings_.Hosted && (people == 4 || (settings_.StartAfterMs && now - openedAt_ >= *settings_.StartAfterMs));
    if (!startNow) return;
    Begin(now);
  }
  if (paused_ && settings_.MaxPauseMs && now - pausedAt_ >= *settings_.MaxPauseMs) EndPause();
  if (paused_) {
    lastReal_ = now;
    turnSince_ += timedTurn_ >= 0 && now > lastPauseTick_ ? now - lastPauseTick_ : 0;
    lastPauseTick_ = now;
    return;
  }
  lastPauseTick_ = now;
  TurnTimer(now);
  if (settings_.Fast) {
    for (std::uint64_t n = 0; n < maxFrames; ++n) {
      if (WaitingForPerson() || (g_.GameState == Phase::EndOfMatch && !NextHandReady(now))) break;
      Frame(now);
      JumpVirtualClock(g_, services_.now, kFrameMillis);
    }
    return;
  }
  // At a player's pace the table's frames follow the real clock; while it waits for a person it runs none.
  for (std::uint64_t n = 0; n < maxFrames && lastReal_ + kFrameMillis <= now; ++n) {
    if (WaitingForPerson() || (g_.GameState == Phase::EndOfMatch && !NextHandReady(now))) break;
    Frame(now);
    lastReal_ += kFrameMillis;
    const std::uint64_t quiet = SkipQuietFrames(g_, (now - lastReal_) / kFrameMillis);
    lastReal_ += quiet * kFrameMillis;
    services_.now += quiet * kFrameMillis;
  }
  if (lastReal_ + kFrameMillis <= now) lastReal_ = now;  // the frames of a wait are not made up later
}

std::vector<Table::Out> Table::TakeOutbox() { return std::exchange(out_, {}); }

void Table::End(EndReason reason, const std::string& why) {
  for (int s = 0; s < 4; ++s) {
    if (seats_[s].Who == Holder::Person) out_.push_back({s, TableEnded{reason, why}, true});
    if (seats_[s].Watcher) out_.push_back({WatcherOf(s), TableEnded{reason, why}, true});
  }
}

}  // namespace quindora::net
