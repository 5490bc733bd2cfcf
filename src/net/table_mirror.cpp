// A client's local picture of a table: the engine animates what the table says happened, and this seat's
// own plays go back to the table.
#include "net/table_mirror.h"

#include <algorithm>
#include <utility>

#include "game/game_main.h"
#include "i18n/i18n.h"
#include "net/seat_digest.h"
#include "rules/card_module.h"
#include "rules/table_layout.h"

namespace quindora::net {
namespace {

using namespace GameMain;

// Codes that never enter play stand for the cards of the other hands until they are played.
constexpr int kFirstStandIn = 28;

std::ostream& NoLines() {
  static std::ostream none(nullptr);
  return none;
}

constexpr int RoundStart(int round) { return round == 1 ? 0 : round == 2 ? 16 : 28; }

AiLevel AiLevelOf(Level level) {
  switch (level) {
    case Level::Strong:
      return AiLevel::Strong;
    case Level::Expert:
      return AiLevel::Expert;
    case Level::Normal:
      break;
  }
  return AiLevel::Normal;
}

std::string EffectiveState(const Game& g) { return g.GameState == Phase::Paused ? g.SavedState : g.GameState; }

// Why the table ended, in this game's words.
std::string EndWords(const TableEnded& e) {
  switch (e.Reason) {
    case EndReason::ServerStopped:
      return _("the server stopped");
    case EndReason::MatchesPlayed:
      return _("the table has played its matches");
    case EndReason::HostLeft:
      return _("the table has ended: its host left");
  }
  return e.Text;
}

}  // namespace

TableMirror::TableMirror(const MirrorOptions& options) : options_(options), watch_(NoLines(), false) {
  watch_.OnPlay = [this](const Game& g, const SettledPlay& p) {
    localDigest_[p.N] = LocalDigestOf(g, 0);
    Compare(p.N);
  };
  Setup();
}

void TableMirror::Setup() {
  g_ = Game{};
  ComputeTableLayout(g_.Layout, options_.DeckName, options_.Resolution, options_.Slow);
  g_.CardHeight = CardHeightFor(options_.DeckName);
  Card_Module::InitTargetScore(g_);
  g_.Headless = options_.Bot;
  g_.Outside.HandsFromOutside = true;
  // Every other seat plays what the table says it played.
  for (int s = 1; s < 4; ++s) SetSeatOutside(g_, s, true);
  // Nothing happens at the table before its first deal: the game waits on the score page.
  g_.GameState = Phase::EndOfMatch;
  queue_.clear();
  handActive_ = false;
  sentCards_.clear();
  replayedOwn_.clear();
  localDigest_.clear();
  tableDigest_.clear();
  lastPlayed_ = 0;
  ownBegun_ = 0;
  ownPending_ = kNoCard;
  nextSent_ = false;
  nextWanted_ = false;
  handEndApplied_ = false;
  seat0Outside_ = false;
  computer0_ = {};
  outside0_ = {};
  watch_.NewHand(0);
}

void TableMirror::Reset() {
  const bool guides = g_.Aids.Guides;
  const bool soundOff = g_.Aids.SoundOff;
  Setup();
  g_.Aids.Guides = guides;
  g_.Aids.SoundOff = soundOff;
  seated_ = false;
  pausedBy_.reset();
  awaitedSilent_.reset();
  tableTurn_ = -1;
  watching_ = false;
}

void TableMirror::Receive(const Message& m) {
  if (const auto* n = std::get_if<Notice>(&m); n != nullptr && n->Code == NoticeCode::WaitingFor) {
    awaitedSilent_ = NoticeText(*n);
  } else if (!std::holds_alternative<Notice>(m) && !std::holds_alternative<Turn>(m)) {
    awaitedSilent_.reset();  // the table moved on
  }
  if (const auto* w = std::get_if<Welcome>(&m); w != nullptr && watching_ && !w->Watching && handActive_) {
    // A watcher seated at a deal: from the deal on, which comes after the plays already waiting.
    queue_.push_back(m);
    return;
  }
  if (const auto* w = std::get_if<Welcome>(&m); w != nullptr && seated_ && !w->Watching) {
    // A second WELCOME to a seated player: the table tells the hand again from its start.
    Reset();
    retold_ = true;
  }
  if (const auto* w = std::get_if<Welcome>(&m)) {
    seated_ = !w->Watching;
    seat_ = w->Seat;
    token_ = w->Rejoin;
    watching_ = w->Watching;
    level_ = w->TableLevel;
    g_.AcesMode = w->AcesMode;
    const AiLevel own = options_.BotLevel.value_or(AiLevelOf(level_));
    g_.SideLevel = {own, AiLevelOf(level_)};
  } else if (const auto* s = std::get_if<Seats>(&m)) {
    seats_ = *s;
  } else if (const auto* p = std::get_if<Paused>(&m)) {
    pausedBy_ = p->Name;
    g_.Paused = true;
    notices_.push_back(Printf(_("%s paused the game"), p->Name.c_str()));
  } else if (const auto* r = std::get_if<Resumed>(&m)) {
    pausedBy_.reset();
    g_.Paused = false;
    // No name: the pause ended by itself, or with its person's leaving.
    notices_.push_back(r->Name.empty() ? std::string(_("The table resumes"))
                                       : Printf(_("%s resumed the game"), r->Name.c_str()));
  } else if (const auto* n = std::get_if<Notice>(&m)) {
    notices_.push_back(NoticeText(*n));
  } else if (const auto* e = std::get_if<TableEnded>(&m)) {
    ended_ = true;
    endText_ = EndWords(*e);
  } else if (const auto* t = std::get_if<Turn>(&m)) {
    tableTurn_ = t->Seat;
  } else if (std::holds_alternative<MatchEnd>(m)) {
    ++matches_;
  } else if (std::holds_alternative<Deal>(m) || std::holds_alternative<Played>(m) ||
             std::holds_alternative<HandEnd>(m)) {
    queue_.push_back(m);
  }
  // TURN is kept only to hold back this seat's own play (below); a REFUSED is the caller's to report.
}

void TableMirror::FillRound(const Deal& d) {
  const int start = RoundStart(d.Round);
  const int mine = (4 - localFirst_) % 4;  // this seat's place in the order of the deal
  int standIn = kFirstStandIn;
  for (int slot = 0; slot < 4; ++slot) {
    for (int j = 0; j < 3; ++j) {
      // A watcher's own cards are as unknown as the others'.
      const bool known = slot == mine && d.Cards.size() == 3;
      deck_[start + 3 * slot + j] = known ? d.Cards[j] : standIn++;
    }
  }
  if (d.Round == 1) std::copy(d.Table.begin(), d.Table.end(), deck_.begin() + 12);
  // The local stock takes what is known now; the deal waits at places still unknown.
  for (int i = 0; i < kPackSize; ++i) {
    if (i >= g_.DeckPos) g_.DeckCards[i].Code = deck_[i];
    g_.DeckOrder[i] = deck_[i];
  }
}

void TableMirror::StartLocalHand(Services& s, const Deal& d) {
  // Plays the table told of that the local picture never settled count as differences.
  for (const auto& [n, digest] : tableDigest_) {
    if (!localDigest_.contains(n)) {
      ++checked_;
      ++desyncs_;
    }
  }
  deck_.fill(kNoCard);
  localFirst_ = LocalSeat(d.FirstSeat);
  FillRound(d);
  StartHandWithDeck(g_, s, deck_, localFirst_);
  const bool weEven = seat_ % 2 == 0;
  g_.MatchWe = weEven ? d.MatchWe : d.MatchThey;
  g_.MatchThey = weEven ? d.MatchThey : d.MatchWe;
  g_.HandNo = d.HandNo;
  handActive_ = true;
  sentCards_.clear();
  replayedOwn_.clear();
  localDigest_.clear();
  tableDigest_.clear();
  lastPlayed_ = 0;
  ownBegun_ = 0;
  ownPending_ = kNoCard;
  nextSent_ = false;
  nextWanted_ = false;
  handEndApplied_ = false;
  watch_.NewHand(d.HandNo);
}

void TableMirror::Compare(int playNo) {
  const auto local = localDigest_.find(playNo);
  const auto table = tableDigest_.find(playNo);
  if (local == localDigest_.end() || table == tableDigest_.end()) return;
  ++checked_;
  if (local->second != table->second) ++desyncs_;
}

void TableMirror::CompareHand(const HandEnd& he) {
  const bool weEven = seat_ % 2 == 0;
  const SideScore& we = weEven ? he.We : he.They;
  const SideScore& they = weEven ? he.They : he.We;
  const auto same = [](const SideScore& s, const TeamScore& t, int cards) {
    return s.Cards == cards && s.Coins == t.CoinsCount && s.Seven == t.SevenOfCoins && s.Prime == t.PrimeTotal &&
           s.Sweeps == t.Sweeps && s.Points == t.Total;
  };
  const int matchWe = weEven ? he.MatchWe : he.MatchThey;
  const int matchThey = weEven ? he.MatchThey : he.MatchWe;
  ++checked_;
  if (!same(we, g_.WeScore, g_.WeCount) || !same(they, g_.TheyScore, g_.TheyCount) || matchWe != g_.MatchWe ||
      matchThey != g_.MatchThey) {
    ++desyncs_;
  }
}

void TableMirror::Pump(Services& s) {
  while (!queue_.empty()) {
    const Message& m = queue_.front();
    if (const auto* w = std::get_if<Welcome>(&m)) {
      // Seated: this seat's turns are this client's from here on.
      seated_ = true;
      seat_ = w->Seat;
      token_ = w->Rejoin;
      watching_ = false;
      tableTurn_ = -1;
    } else if (const auto* d = std::get_if<Deal>(&m)) {
      if (d->Round == 1) {
        if (handActive_ && g_.GameState != Phase::EndOfMatch) break;  // this hand is still being shown
        StartLocalHand(s, *d);
      } else {
        FillRound(*d);
      }
    } else if (const auto* p = std::get_if<Played>(&m)) {
      const int local = LocalSeat(p->Seat);
      const bool echo = local == 0 && sentCards_.contains(p->Card);
      if (!echo && local == 0 && ownBegun_ >= p->PlayNo) {
        // The table played this turn for this seat (its time ran out) while the local game was playing it:
        // the local card is the play of that turn, not the next one's. The same card is in step, and is not
        // sent; another is still sent, and the table, which did not take it, tells the hand again.
        replayedOwn_.insert(p->Card);
      } else if (!echo) {
        if (g_.Outside.HasPlay[local]) break;  // the seat's last play is still to come
        OutsidePlay& next = g_.Outside.Next[local];
        next.Card = p->Card;
        next.TakenCount = static_cast<int>(std::min<std::size_t>(p->Taken.size(), next.Taken.size()));
        std::copy_n(p->Taken.begin(), next.TakenCount, next.Taken.begin());
        g_.Outside.HasPlay[local] = true;
        if (local == 0) replayedOwn_.insert(p->Card);
      }
      tableDigest_[p->PlayNo] = p->Digest;
      Compare(p->PlayNo);
    } else if (const auto* he = std::get_if<HandEnd>(&m)) {
      if (g_.GameState != Phase::EndOfMatch) break;
      CompareHand(*he);
      handEndApplied_ = true;
    }
    queue_.pop_front();
  }
}

void TableMirror::WatchOwnPlay() {
  if (g_.PlayedCount != lastPlayed_) {
    lastPlayed_ = g_.PlayedCount;
    if (g_.PlayedCount > 0 && g_.CurrentSeat == 0 && g_.TableCodeCount > 0) {
      const int card = g_.TableCodes[g_.TableCodeCount - 1];
      if (!replayedOwn_.contains(card)) ownPending_ = card;
    }
  }
  if (ownPending_ == kNoCard) return;
  // The play is whole once it is known whether, and what, the card takes.
  Play play;
  play.Card = ownPending_;
  if (IsUserChoicePhase(EffectiveState(g_))) {
    for (int i = 0; i + 1 < g_.TableCount; ++i) {
      if (g_.TableCards[i].Taken) play.Taken.push_back(g_.TableCards[i].Code);
    }
    if (play.Taken.empty()) return;
  }
  sentCards_.insert(ownPending_);
  ownPending_ = kNoCard;
  out_.push_back(std::move(play));
}

FrameRequest TableMirror::Frame(Services& s, InputSnapshot& input) {
  Pump(s);
  if (!handActive_) return FrameRequest::None;
  const bool scorePage = g_.GameState == Phase::EndOfMatch;
  if (scorePage && options_.Bot && !nextWanted_) {
    input.MouseButton[kLeftButton] = true;  // ready for the next hand at once
    input.ButtonPressed[kLeftButton] = true;
  } else if (!scorePage) {
    // This seat's own card comes from this client, unless the table played it (while this client was away):
    // whoever holds the turn when it opens plays it to its end.
    const bool turnOpen = g_.GameState == Phase::NormalPlay && g_.CurrentSeat == 0 && g_.HumanAwaited && !g_.ClickTaken;
    if (turnOpen) seat0Outside_ = g_.Outside.HasPlay[0];
    // The own turn is played only once the table has said it is this seat's: after a rejoin the plays the
    // table made for this seat meanwhile may still be on their way, and a play sent before them would be
    // for a turn already over.
    if (seat0Outside_) {
      input.MouseButton = {};
      input.ButtonPressed = {};
      outside0_.Act(g_, input);
    } else if (turnOpen && (tableTurn_ != seat_ || watching_)) {
      input.MouseButton = {};
      input.ButtonPressed = {};
      for (int key : {kKeyEnter, kKeyPadEnter, kKeySpace, kKey1, kKey1 + 1, kKey1 + 2}) input.KeyPressed[key] = false;
    } else if (options_.Bot) {
      computer0_.Act(g_, input);
    }
  }
  const bool pausedBefore = g_.Paused;
  const bool ownBefore = g_.CurrentSeat == 0 && g_.HumanPlayed;
  const FrameRequest request = RunFrame(g_, s, input);
  // This seat's card of the turn was picked: its play is the next of the hand, its card not arrived yet.
  if (!ownBefore && g_.CurrentSeat == 0 && g_.HumanPlayed) ownBegun_ = g_.PlayedCount + 1;
  // P asks the table to pause or resume; the table's answer decides for everyone.
  if (g_.Paused != pausedBefore) {
    if (g_.Paused) {
      out_.push_back(Pause{});
    } else {
      out_.push_back(Resume{});
    }
    g_.Paused = pausedBefore;
  }
  if (g_.Outside.Asked) {
    g_.Outside.Asked = false;
    nextWanted_ = true;
  }
  watch_.Observe(g_);
  if (g_.GameState == Phase::EndOfMatch) watch_.HandEnded(g_);
  WatchOwnPlay();
  Pump(s);
  // Ready for the next hand once the table has ended this one too.
  if (nextWanted_ && handEndApplied_ && !nextSent_) {
    out_.push_back(Next{});
    nextSent_ = true;
  }
  return request;
}

bool TableMirror::HeadReady() const {
  if (queue_.empty()) return false;
  const Message& m = queue_.front();
  if (std::holds_alternative<Welcome>(m)) return true;
  if (const auto* d = std::get_if<Deal>(&m)) return d->Round > 1 || !handActive_ || g_.GameState == Phase::EndOfMatch;
  if (const auto* p = std::get_if<Played>(&m)) {
    const int local = LocalSeat(p->Seat);
    return (local == 0 && sentCards_.contains(p->Card)) || !g_.Outside.HasPlay[local];
  }
  return g_.GameState == Phase::EndOfMatch;
}

bool TableMirror::Blocked() const {
  if (ended_) return true;
  if (HeadReady()) return false;
  if (!handActive_ || g_.Paused) return true;
  if (g_.GameState == Phase::EndOfMatch) {
    const bool toClick = options_.Bot && !nextWanted_;
    const bool toSend = nextWanted_ && handEndApplied_ && !nextSent_;
    return !toClick && !toSend;
  }
  if (AnyCardMoving(g_)) return false;
  const int cur = g_.CurrentSeat;
  if (g_.GameState == Phase::NormalPlay && cur != 0 && g_.ChoosingSeat == cur && !g_.Outside.HasPlay[cur]) return true;
  const bool dealing = g_.GameState == Phase::DealingCards || g_.GameState == Phase::Deal4;
  if (dealing && g_.DeckPos < kPackSize && g_.DeckCards[g_.DeckPos].Code == kNoCard) return true;
  if ((!options_.Bot || watching_) && UserTurnOpen(g_) && !g_.Outside.HasPlay[0]) return true;
  return false;
}

std::vector<Message> TableMirror::TakeOutgoing() { return std::exchange(out_, {}); }

std::vector<std::string> TableMirror::TakeNotices() { return std::exchange(notices_, {}); }

}  // namespace quindora::net
