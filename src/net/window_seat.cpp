// A person's seat at a network table in the game window: joining, the pass's network step, getting back
// after a cut, and the lines about the table.
#include "net/window_seat.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "game/game_main.h"
#include "game/simulator.h"
#include "i18n/i18n.h"
#include "net/machine_addresses.h"
#include "net/net_commands.h"
#include "rules/table_layout.h"

namespace quindora::net {
namespace {

// A connection attempt that has not opened within this long is started afresh.
constexpr std::uint64_t kTryMs = 2000;
// Between two attempts after a failed one.
constexpr std::uint64_t kRetryPauseMs = 300;
// At most this many of the link's events are taken in one pass; the rest wait for the next.
constexpr int kEventsPerPass = 2000;
// The link's own timers (resends, keep-alive answers) run only when it is serviced: a rest never lasts
// longer than this while connected. The table's messages wake the loop at once through the socket.
constexpr int kLinkRestMs = 250;
// A hosted table plays its computer seats at a player's pace: serviced about once a frame.
constexpr int kHostRestMs = 16;
// A table silent this long is said to be lost, though the connection is given up only at the silence time.
constexpr std::uint64_t kQuietWordsMs = 5000;
// A frame of the table's picture, and at most how many frames a catch-up runs through at once.
constexpr std::uint64_t kFrameMs = 16;
constexpr int kCatchUpFrames = 100000;
// While at the table the kept token's file is touched this often: the seat is kept from the last touch.
constexpr std::uint64_t kStillThereMs = 5000;

std::ostream& NoLines() {
  static std::ostream none(nullptr);
  return none;
}

std::uint64_t SteadyMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

std::string SeatLabel(const SeatInfo& s) {
  switch (s.Who) {
    case Holder::Person:
      return s.Name.empty() ? std::string(_("player")) : s.Name;
    case Holder::Away:
      // TRANSLATORS: a player away from the table, whose seat is kept for them.
      return Printf(_("(%s)"), s.Name.empty() ? _("player") : s.Name.c_str());
    case Holder::Waiting:  // the computer plays it until the newcomer's first deal
    case Holder::Computer:
      break;
  }
  return _("computer");
}

// A message from the table that cannot be decoded; the decoder's own words (for a developer) in brackets.
std::string Unreadable(const std::string& error) {
  return Printf(_("the table sent a message this game cannot read (%s)"), error.c_str());
}

// A refusal in this game's words, from its reason's code. The table words its refusals in English, with
// the details (which seat, which versions): where the player reads English they are shown as sent.
std::string RefusalWords(const Refused& r) {
  const char* words = N_("the table refused this player");
  switch (r.Reason) {
    case RefuseReason::WrongCode:
      words = N_("the table refused this player: wrong table code");
      break;
    case RefuseReason::OtherVersion:
      words = N_("the table refused this player: it speaks another version of the game's protocol");
      break;
    case RefuseReason::TableFull:
      words = N_("the table refused this player: every seat at this table is taken");
      break;
    case RefuseReason::SeatTaken:
      words = N_("the table refused this player: the seat asked for is taken");
      break;
    case RefuseReason::BadMessage:
      words = N_("the table refused this player: it could not read a message from this game");
      break;
    case RefuseReason::TooMany:
      words = N_("the table refused this player: too many connections; try again in a moment");
      break;
    case RefuseReason::TimedOut:
      words = N_("the table refused this player: this game did not say who it is in time");
      break;
    case RefuseReason::IllegalPlay:
      words = N_("the table refused this player: a play out of turn or against the rules");
      break;
  }
  const char* translated = _(words);
  if (translated == words) return "the table refused this player: " + r.Text;
  return translated;
}

}  // namespace

std::array<std::string, 4> SeatNamesFrom(const Seats& seats, int ownSeat) {
  std::array<std::string, 4> names;
  if (ownSeat < 0) return names;
  for (int local = 0; local < 4; ++local) names[local] = SeatLabel(seats.Seat[(ownSeat + local) % 4]);
  return names;
}

std::vector<std::string> LobbyRows(const Seats& seats, int ownSeat, const std::string& code, bool hosting) {
  std::vector<std::string> rows;
  if (!hosting) rows.push_back(Printf(_("Table %s"), code.c_str()));
  for (int t = 0; t < 4; ++t) {
    const std::string who = SeatLabel(seats.Seat[t]);
    // TRANSLATORS: a row of the lobby: the seat's number and who holds it, then the same for the player's own.
    rows.push_back(t == ownSeat ? Printf(_("Seat %d: %s - you"), t, who.c_str())
                                : Printf(_("Seat %d: %s"), t, who.c_str()));
  }
  rows.push_back(hosting ? _("Press Enter to start") : _("Waiting for the table to start"));
  return rows;
}

std::vector<std::string> InvitationRows(const std::vector<std::string>& addresses, int port, const std::string& code,
                                        const std::string& browserLink) {
  // TRANSLATORS: the rows read: Tell the others to join at / <address> / or <address> / with the code <code>,
  // then, with a browser link: or in a browser at / <link>.
  std::vector<std::string> rows = {_("Tell the others to join at")};
  // The band above the upper seats holds five rows: with the browser's two, one address.
  const std::size_t shown = std::min(addresses.size(), browserLink.empty() ? kMostAddresses : std::size_t{1});
  for (std::size_t i = 0; i < shown; ++i) {
    const std::string& a = addresses[i];
    const std::string where = (a.find(':') != std::string::npos ? "[" + a + "]" : a) + ":" + std::to_string(port);
    rows.push_back(i == 0 ? where : Printf(_("or %s"), where.c_str()));
  }
  rows.push_back(Printf(_("with the code %s"), code.c_str()));
  if (!browserLink.empty()) {
    rows.push_back(_("or in a browser at"));
    rows.push_back(browserLink.size() <= kRowGlyphs ? browserLink : browserLink.substr(0, kRowGlyphs - 3) + "...");
  }
  return rows;
}

std::vector<std::string> ConnectingRows(const std::string& host, int port) {
  std::string where = (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
  std::vector<std::string> rows;
  const std::string oneRow = Printf(_("Connecting to %s..."), where.c_str());
  if (CharacterCount(oneRow) <= kRowGlyphs) {
    rows.push_back(oneRow);
  } else {
    // A long host name: on a row of its own, its end cut where even that row cannot hold it.
    where += "...";
    if (where.size() > kRowGlyphs) where = where.substr(0, kRowGlyphs - 3) + "...";
    // TRANSLATORS: "Connecting to %s..." on two rows, for a long address: the words before the address.
    rows = {_("Connecting to"), where};
  }
  rows.push_back(_("Press Escape to cancel"));
  return rows;
}

WindowSeat::WindowSeat(WindowSeatOptions options, std::ostream& err)
    : options_(std::move(options)), err_(err), mirror_(options_.Mirror) {
  if (!options_.Host && options_.RejoinFolder) {
    const JoinOptions& j = options_.Join;
    kept_.emplace(options_.RejoinFolder, RejoinKey{j.Host, j.Port, j.Code, j.Name}, j.RejoinMs);
    keptSeat_ = kept_->Read(WallMs());
  }
  ComputeTableLayout(empty_.Layout, options_.Mirror.DeckName, options_.Mirror.Resolution, options_.Mirror.Slow);
  empty_.CardHeight = CardHeightFor(options_.Mirror.DeckName);
  empty_.GameState = "";  // no hand, no score page: the felt alone
}

WindowSeat::~WindowSeat() = default;

int WindowSeat::HostPort() const { return host_ ? host_->Port() : 0; }

int WindowSeat::HostWebPort() const { return host_ ? host_->WebPort() : 0; }

std::string WindowSeat::BrowserLinkText() const {
  if (!host_ || host_->WebPort() == 0) return "";
  const std::string& bind = host_->Options().Bind;
  const bool everyAddress = bind.empty() || bind == "0.0.0.0";
  std::string where = bind;
  if (everyAddress) {
    const std::vector<std::string> addresses = MachineAddresses();
    where = addresses.empty() ? MachineName() : addresses.front();
  }
  const auto& web = host_->Options().Web;
  return BrowserLink(where, host_->WebPort(), web ? web->PublicUrl : "", HostCode());
}

std::string WindowSeat::HostCode() const { return host_ ? host_->TableAt(0).Code() : std::string(); }

// Where a hosting window's own seat connects: the address the table is bound to, else loopback.
std::string WindowSeat::OwnTableAddress() const {
  const std::string& bind = host_ ? host_->Options().Bind : std::string();
  return bind.empty() || bind == "0.0.0.0" ? "127.0.0.1" : bind;
}

Hello WindowSeat::MakeHello() const {
  Hello hello;
  hello.Code = host_ ? HostCode() : options_.Join.Code;
  hello.Name = options_.Join.Name;
  hello.Seat = options_.Join.Seat;
  const Token& token = mirror_.RejoinToken();
  if (std::any_of(token.begin(), token.end(), [](std::uint8_t b) { return b != 0; })) {
    hello.Seat = mirror_.Seat();
    hello.Rejoin = token;
  } else if (keptSeat_) {
    // This game held a seat here before it was started again.
    hello.Seat = keptSeat_->Seat;
    hello.Rejoin = keptSeat_->Rejoin;
  }
  return hello;
}

std::string WindowSeat::JoinAddress() const { return host_ ? OwnTableAddress() : options_.Join.Host; }

int WindowSeat::JoinPort() const { return host_ ? host_->Port() : options_.Join.Port; }

bool WindowSeat::Begin(std::string& error) {
  if (options_.Host) {
    ServeOptions serve = *options_.Host;
    serve.Table.Hosted = true;
    host_ = std::make_unique<TableHost>(serve, NoLines(), err_);
    if (!host_->Open(error)) return false;
    const std::string& bind = serve.Bind;
    const bool everyAddress = bind.empty() || bind == "0.0.0.0";
    invitation_ = InvitationRows(everyAddress ? MachineAddresses() : std::vector<std::string>{bind}, host_->Port(),
                                 HostCode(), BrowserLinkText());
  }
  if (!link_.StartConnect(JoinAddress(), JoinPort(), error)) return false;
  joining_ = true;
  return true;
}

bool WindowSeat::Open(std::string& error) {
  if (!Begin(error)) return false;
  while (joining_) {
    if (host_) host_->Service(0);
    TakeWhileJoining(link_.Poll(host_ ? 2 : 20), SteadyMs());
  }
  if (over_) {
    error = over_->Text;
    return false;
  }
  return true;
}

void WindowSeat::JoinFailed(std::string why) {
  joining_ = false;
  over_ = Ending{std::move(why), true, true};
}

// The join, one event at a time: HELLO once the connection stands, then the table's answer. It fails
// with a one-line reason when the table refuses, closes, or has not seated this player in time (whatever
// else it sends meanwhile).
void WindowSeat::TakeWhileJoining(const ClientLink::Event& ev, std::uint64_t nowMs) {
  if (!joinSince_) joinSince_ = nowMs;
  TakeJoinEvent(ev, nowMs);
  if (joining_ && nowMs - *joinSince_ >= options_.Join.ConnectTimeoutMs) {
    JoinFailed(joinOpened_ ? _("the table did not seat this player in time") : NoAnswer());
  }
}

std::string WindowSeat::NoAnswer() const {
  return Printf(_("no answer from %s:%d"), JoinAddress().c_str(), JoinPort());
}

void WindowSeat::TakeJoinEvent(const ClientLink::Event& ev, std::uint64_t nowMs) {
  switch (ev.What) {
    case ClientLink::Event::None:
      return;
    case ClientLink::Event::Opened:
      joinOpened_ = true;
      link_.Send(MakeHello());
      return;
    case ClientLink::Event::Closed:
      JoinFailed(joinOpened_ ? _("the table closed the connection before seating this player") : NoAnswer());
      return;
    case ClientLink::Event::Packet:
      break;
  }
  const Decoded d = Decode(ev.Bytes);
  if (!d.Msg) {
    JoinFailed(Unreadable(d.Error));
    return;
  }
  if (const auto* r = std::get_if<Refused>(&*d.Msg)) {
    JoinFailed(RefusalWords(*r));
    if (kept_) kept_->Remove();
    return;
  }
  mirror_.Receive(*d.Msg);
  if (const auto* w = std::get_if<Welcome>(&*d.Msg)) {
    link_.SetSilence(w->SilenceMs);
    joining_ = false;
    welcomed_ = true;
    catchUp_ = true;
    keptSeat_.reset();
    KeepToken(nowMs);
  }
}

void WindowSeat::Lost(std::uint64_t nowMs) {
  lostSince_ = nowMs;
  welcomed_ = false;
  connecting_ = false;
  nextTry_ = nowMs;
}

void WindowSeat::Take(const ClientLink::Event& ev, std::uint64_t nowMs) {
  switch (ev.What) {
    case ClientLink::Event::None:
      return;
    case ClientLink::Event::Opened: {
      // Back after a cut: the table tells the hand again from the start, so the picture is forgotten. The
      // attempt lasts until the table seats this player again.
      const Hello hello = MakeHello();
      mirror_.Reset();
      link_.Send(hello);
      return;
    }
    case ClientLink::Event::Closed:
      if (!leaving_ && !over_) Lost(nowMs);
      return;
    case ClientLink::Event::Packet:
      break;
  }
  const Decoded d = Decode(ev.Bytes);
  if (!d.Msg) {
    over_ = Ending{Unreadable(d.Error), true};
    return;
  }
  if (const auto* r = std::get_if<Refused>(&*d.Msg)) {
    over_ = Ending{RefusalWords(*r), true};
    if (kept_) kept_->Remove();
    return;
  }
  if (const auto* w = std::get_if<Welcome>(&*d.Msg)) {
    link_.SetSilence(w->SilenceMs);
    if (lostSince_) {
      notice_ = _("Back at the table");
      noticeUntil_ = nowMs + options_.NoticeMs;
    }
    if (!welcomed_) catchUp_ = true;  // what the table tells again follows this first WELCOME
    welcomed_ = true;
    connecting_ = false;
    lostSince_.reset();
  }
  mirror_.Receive(*d.Msg);
  if (mirror_.TakeRetold()) catchUp_ = true;  // the hand told again is laid out at once, as after a cut
  if (mirror_.Ended()) over_ = Ending{mirror_.EndText(), false};
}

// The seat's token goes to its file as soon as the table gives it, and the file is touched while the game
// stays at the table; it goes when the table ends.
void WindowSeat::KeepToken(std::uint64_t nowMs) {
  if (!kept_) return;
  if (mirror_.Ended()) {
    kept_->Remove();
    kept_.reset();
    return;
  }
  const Token& token = mirror_.RejoinToken();
  const bool seated = std::any_of(token.begin(), token.end(), [](std::uint8_t b) { return b != 0; });
  if (!welcomed_ || !seated) return;
  if (keptToken_ != token) {
    keptToken_ = token;
    kept_->Write(KeptSeat{mirror_.Seat(), token}, WallMs());
    keptSeenAt_ = nowMs;
  } else if (nowMs >= keptSeenAt_ + kStillThereMs) {
    kept_->StillThere(WallMs());
    keptSeenAt_ = nowMs;
  }
}

void WindowSeat::OnFreeSeats(std::function<void(int)> told) {
  onFreeSeats_ = std::move(told);
  freeSeatsTold_ = -1;
  TellFreeSeats();
}

void WindowSeat::TellFreeSeats() {
  if (!host_ || !onFreeSeats_) return;
  const int free = host_->FreeSeats();
  if (free == freeSeatsTold_) return;
  freeSeatsTold_ = free;
  onFreeSeats_(free);
}

void WindowSeat::Pump(std::uint64_t nowMs) {
  if (host_) host_->Service(0);
  TellFreeSeats();
  if (over_) return;
  for (int n = 0; n < kEventsPerPass && joining_; ++n) {
    const ClientLink::Event ev = link_.Poll(0);
    TakeWhileJoining(ev, nowMs);
    if (ev.What == ClientLink::Event::None) break;
  }
  if (joining_ || over_) return;
  if (lostSince_ && !welcomed_) {
    if (nowMs - *lostSince_ >= options_.Join.RejoinMs) {
      over_ = Ending{_("lost the table and could not get back to it"), true};
      if (kept_) kept_->Remove();  // the table keeps the seat no longer than this
      return;
    }
    if (connecting_ && nowMs >= nextTry_ + kTryMs) connecting_ = false;  // this attempt hangs: afresh
    if (!connecting_ && nowMs >= nextTry_) {
      std::string error;
      connecting_ = link_.StartConnect(JoinAddress(), JoinPort(), error);
      nextTry_ = nowMs + (connecting_ ? 0 : kRetryPauseMs);
    }
    if (!connecting_) return;
  }
  for (int n = 0; n < kEventsPerPass && !over_; ++n) {
    const ClientLink::Event ev = link_.Poll(0);
    if (ev.What == ClientLink::Event::None) break;
    if (ev.What == ClientLink::Event::Closed && lostSince_) {
      // A failed attempt: the next one after a short pause.
      connecting_ = false;
      nextTry_ = nowMs + kRetryPauseMs;
      break;
    }
    Take(ev, nowMs);
    if (lostSince_ && !connecting_) break;  // just cut: nothing more comes over this connection
  }
  for (std::string& text : mirror_.TakeNotices()) {
    notice_ = std::move(text);
    noticeUntil_ = nowMs + options_.NoticeMs;
  }
  KeepToken(nowMs);
}

namespace {

// The clock of a catch-up: it runs ahead of the real one, and nothing of it is heard.
class CatchUpServices final : public Services {
 public:
  explicit CatchUpServices(Services& real) : real_(real), now(real.TickCount()) {}
  std::uint64_t TickCount() override { return now; }
  double Rnd() override { return real_.Rnd(); }
  void PlaySound(Sound, bool) override {}
  void MessageBox(const std::string& text) override { real_.MessageBox(text); }

 private:
  Services& real_;

 public:
  std::uint64_t now;
};

}  // namespace

// A hand told again (after a cut, or on sitting down mid-hand) is laid out at once: its deals and plays are
// run through without their flights, and only what happens from then on is animated.
void WindowSeat::CatchUp(Services& s) {
  CatchUpServices clock(s);
  Game& g = mirror_.LocalGame();
  for (int n = 0; n < kCatchUpFrames && !mirror_.Blocked(); ++n) {
    GameMain::InputSnapshot none;
    mirror_.Frame(clock, none);
    clock.now += kFrameMs;
    JumpVirtualClock(g, clock.now, kFrameMs);
  }
  // A pause of the phase machine begun on the run-ahead clock ends when it would have on the real one.
  const std::uint64_t ahead = clock.now - std::min(clock.now, s.TickCount());
  g.PauseStart -= std::min(g.PauseStart, ahead);
}

GameMain::FrameRequest WindowSeat::Frame(Services& s, GameMain::InputSnapshot& input, std::uint64_t nowMs) {
  using namespace GameMain;
  FrameRequest request = FrameRequest::None;
  if (catchUp_ && mirror_.HandShown()) {
    catchUp_ = false;
    CatchUp(s);
  } else if (catchUp_ && !mirror_.Behind()) {
    catchUp_ = false;  // nothing was told again: the lobby, or the score page between hands
  }
  if (!mirror_.HandShown()) {
    // Before the first deal (or while the table tells the hand again) the table is not the player's to
    // touch: Escape leaves, and the host starts the table.
    if (input.KeyPressed[kKeyEscape]) return FrameRequest::Exit;
    const bool go = input.KeyPressed[kKeyEnter] || input.KeyPressed[kKeyPadEnter] ||
                    input.ButtonPressed[kLeftButton];
    if (host_ && go && welcomed_ && !mirror_.SeatList().Started) link_.Send(Start{});
    InputSnapshot none;
    none.MouseX = input.MouseX;
    none.MouseY = input.MouseY;
    mirror_.Frame(s, none);
  } else {
    request = mirror_.Frame(s, input);
  }
  for (const Message& m : mirror_.TakeOutgoing()) {
    if (welcomed_) link_.Send(m);  // while cut off, a play is lost with the picture it was made on
  }
  for (std::string& text : mirror_.TakeNotices()) {
    notice_ = std::move(text);
    noticeUntil_ = nowMs + options_.NoticeMs;
  }
  return request;
}

const Game& WindowSeat::Shown() const {
  if (mirror_.HandShown()) return mirror_.LocalGame();
  return empty_;
}

TableLines WindowSeat::Lines(std::uint64_t nowMs) const {
  TableLines lines;
  const Seats& seats = mirror_.SeatList();
  if (mirror_.Seat() >= 0) lines.SeatNames = SeatNamesFrom(seats, mirror_.Seat());
  if (welcomed_ && !seats.Started) {
    lines.Lobby = LobbyRows(seats, mirror_.Seat(), host_ ? HostCode() : options_.Join.Code, host_ != nullptr);
    if (host_) lines.Invitation = invitation_;
  }
  // The hosting window's own seat is taken over loopback at once: nothing to say meanwhile.
  if (joining_ && !host_) lines.Lobby = ConnectingRows(options_.Join.Host, options_.Join.Port);
  if (nowMs < noticeUntil_) {
    lines.Notice = notice_;
  } else if (const auto awaited = mirror_.AwaitedSilent()) {
    lines.Notice = *awaited;  // it stands while the table waits
  }
  // The words come as soon as the table has been silent a while; getting back starts at the silence time.
  if (lostSince_ || (welcomed_ && link_.SilentMs() >= kQuietWordsMs)) lines.Connection = _("Connection lost; trying again...");
  if (const auto who = mirror_.PausedBy()) lines.PausedBy = Printf(_("Paused by %s"), who->c_str());
  return lines;
}

void WindowSeat::Leave() {
  leaving_ = true;
  if (host_) {
    host_->Shutdown(EndReason::HostLeft, "the table has ended: its host left");
    return;
  }
  if (welcomed_) {
    link_.Send(net::Leave{});
    link_.Close(300);
  } else if (joining_) {
    link_.Close(0);  // the table hears at once that this player is not coming after all
    joining_ = false;
  }
}

std::vector<int> WindowSeat::Sockets() const {
  std::vector<int> fds;
  if (const int fd = link_.Socket(); fd >= 0) fds.push_back(fd);
  if (host_) {
    if (const int fd = host_->Socket(); fd >= 0) fds.push_back(fd);
  }
  return fds;
}

int WindowSeat::RestBoundMs() const { return host_ ? kHostRestMs : kLinkRestMs; }

}  // namespace quindora::net
