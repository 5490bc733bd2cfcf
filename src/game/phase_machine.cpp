// The hand's phase machine: one step per frame, and the phase change when a flight arrives.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "game/game_main.h"
#include "game/velmo_ai.h"
#include "rules/card_module.h"

namespace quindora::GameMain {

void RebuildHandCodes(Game& g, int seat) {
  int n = 0;
  for (int place = 0; place < 12; ++place) {  // the hand places cards are dealt to
    const CardRecord& c = g.HandCards[seat][place];
    if (c.Visible) g.HandCodes[seat][n++] = c.Code;
  }
  g.HandCount[seat] = n;
}

namespace {

constexpr int kHandPlaces = 12;
constexpr int kUserStepPlaces = 9;  // the user's played card is looked for among places 0..8

bool Is(const Game& g, std::string_view phase) { return g.GameState == phase; }

// Whether any of the first n cards is in flight.
template <std::size_t N>
bool AnyMoving(const std::array<CardRecord, N>& cards, int n) {
  bool a = false;
  bool b = false;
  bool c = false;
  bool d = false;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    a |= cards[i].Moving;
    b |= cards[i + 1].Moving;
    c |= cards[i + 2].Moving;
    d |= cards[i + 3].Moving;
  }
  for (; i < n; ++i) a |= cards[i].Moving;
  return (a || b) || (c || d);
}


// The played card's hand place becomes empty again, back at its resting place.
void TakeOutOfHand(Game& g, const CardRecord& card) {
  for (int seat = 0; seat < 4; ++seat) {
    for (int place = 0; place < kHandPlaces; ++place) {
      CardRecord& c = g.HandCards[seat][place];
      if (&c != &card) continue;
      c.Visible = false;
      c.X = static_cast<float>(c.HomeX);
      c.Y = static_cast<float>(c.HomeY);
      c.FaceUp = seat == 0;
      RebuildHandCodes(g, seat);
      return;
    }
  }
}

// The gathered cards lie on the played card: the cards fly on to the pile next.
void GatheringLanded(Game& g) {
  HaltGathering(g);
  if (Is(g, Phase::WeCardsGathering)) {
    // Only the user's own choice is judged here; a computer's sweep was judged when it chose.
    const bool userSweep = g.CurrentSeat == 0 && Card_Module::ConcludeUserCapture(g);
    g.GameState = userSweep ? Phase::WeXeri : Phase::WeCards;
  } else if (Is(g, Phase::TheyCardsGathering)) {
    g.GameState = Phase::TheyCards;
  } else if (Is(g, Phase::WeXeriGathering)) {
    g.GameState = Phase::WeXeri;
  } else if (Is(g, Phase::TheyXeriGathering)) {
    g.GameState = Phase::TheyXeri;
  }
}

// The pile flight of a capture has landed.
void CaptureLanded(Game& g, Side side, bool sweep) {
  HaltGathering(g);
  if (sweep) {
    SweepToPile(g, side);
  } else {
    CaptureToPile(g, side);
  }
  ClearTakenFromTable(g);
  g.GameState = Phase::NormalPlay;
  AfterPlay(g);
}

// The cards left at the end of the hand have reached the last capturer's pile (or there were none).
void RemaindersLanded(Game& g, Services& s, Side side) {
  HaltGathering(g);
  CaptureToPile(g, side);
  ClearTakenFromTable(g);
  g.GameState = Phase::EndOfMatch;
  Card_Module::EndHand(g, s);
}

void PlayedCardArrived(Game& g, Services& s, CardRecord& card) {
  NotePlay(g, g.CurrentSeat, card.Code);
  ++g.PlayedCount;
  AppendToTable(g, card);
  TakeOutOfHand(g, card);
  Card_Module::CheckCapture(g);
  if (g.HumanPlayed) g.HumanAwaited = false;
  if (Is(g, Phase::NormalPlay)) AfterPlay(g);
  if (!g.PauseEnded) PauseFor(g, s, kPlayedCardPause);
}

void TableCardArrived(Game& g, Services& s, CardRecord& card) {
  AppendToTable(g, card);
  StockCardDone(card);
  if (g.DealRun == 4) {
    g.DealRun = 0;
    g.GameState = Phase::NormalPlay;
    g.CurrentSeat -= 1;
    if (g.CurrentSeat < 0) g.CurrentSeat = 3;
  }
  if (!g.PauseEnded) PauseFor(g, s, kTableCardPause);
}

void StepPaused(Game& g, Services& s) {
  // Elapsed time on the monotonic 64-bit clock: no overflow, and a clock that went back ends the wait.
  const std::uint64_t now = s.TickCount();
  if (now - g.PauseStart > g.PauseLength) {
    g.GameState = g.SavedState;
    g.PauseEnded = true;
  }
}

// The play queued for a seat played from outside, laid into the game as a computer player's choice would be:
// returns the card's position among the seat's cards and leaves the taken cards in CaptureList. A hand
// whose cards this game cannot see shows the card in place of one it does not know.
int TakeOutsidePlay(Game& g, int seat, const OutsidePlay& play) {
  int place = -1;
  int unknown = -1;
  int first = -1;
  for (int p = 0; p < kHandPlaces; ++p) {
    const CardRecord& c = g.HandCards[seat][p];
    if (!c.Visible) continue;
    if (first < 0) first = p;
    if (c.Code == play.Card) place = p;
    if (unknown < 0 && !Card_Module::InPack(c.Code)) unknown = p;
  }
  if (place < 0) place = unknown >= 0 ? unknown : first;
  if (place < 0) place = 0;
  g.HandCards[seat][place].Code = play.Card;
  RebuildHandCodes(g, seat);
  int k = 0;
  for (int p = 0; p < place; ++p) k += g.HandCards[seat][p].Visible ? 1 : 0;

  g.CaptureCount = 0;
  for (int t = 0; t < play.TakenCount; ++t) {
    for (int i = 0; i < g.TableCount; ++i) {
      if (g.TableCards[i].Visible && g.TableCards[i].Code == play.Taken[t]) {
        g.CaptureList[g.CaptureCount++] = i;
        break;
      }
    }
  }
  g.AceTakesAll = g.AcesMode && Card_Module::CardValue(play.Card) == 1 && g.CaptureCount > 0;
  return k;
}

// The card of the seat on turn: the computer's choice, or for a seat played from outside the play that came
// for it (nothing while none has).
std::optional<int> ChooseSeatMove(Game& g, int seat) {
  if (!g.Outside.Seat[seat]) return VELMO_AI::ChooseMoveStep(g, seat);
  if (!g.Outside.HasPlay[seat]) return std::nullopt;
  g.Outside.HasPlay[seat] = false;
  return TakeOutsidePlay(g, seat, g.Outside.Next[seat]);
}

void StepNormalPlay(Game& g, Services& s) {
  const bool moving = AnyCardMoving(g);
  if (moving) {
    for (int place = 0; place < kUserStepPlaces && Is(g, Phase::NormalPlay); ++place) {
      StepCard(g, s, g.HandCards[0][place]);
    }
  }
  if (!Is(g, Phase::NormalPlay) || g.HumanAwaited) return;
  // When nothing moved before, nothing was stepped since, so nothing moves now either.
  if (moving && AnyCardMoving(g)) {
    if (g.CurrentSeat >= 1 && g.CurrentSeat <= 3 && g.AiSlot >= 0 && g.AiSlot < kHandPlaces) {
      StepCard(g, s, g.HandCards[g.CurrentSeat][g.AiSlot]);
    }
    return;
  }
  // A seat still choosing (a stronger player thinking, a seat played from another machine whose play has
  // not come) keeps its turn: the next seat is only reached once it has played.
  const bool choosing =
      g.ChoosingSeat == g.CurrentSeat || (g.Thinking.Active && g.Thinking.Seat == g.CurrentSeat);
  if (!choosing) {
    g.PauseEnded = false;
    g.CurrentSeat += 1;
    Card_Module::StartTurn(g);
    if (g.CurrentSeat >= 4) {
      g.CurrentSeat = 0;
      g.ClickTaken = false;
      g.HumanPlayed = false;
      g.HumanAwaited = true;
      return;
    }
    g.ChoosingSeat = g.CurrentSeat;
  }
  const std::optional<int> k = ChooseSeatMove(g, g.CurrentSeat);
  if (!k) return;  // thinks on, or waits, in the next frame, while the table goes on being drawn
  g.ChoosingSeat = -1;
  g.AiSlot = HandSlotOfChoice(g, *k, g.CurrentSeat);
  CardRecord& card = g.HandCards[g.CurrentSeat][g.AiSlot];
  card.FaceUp = true;
  PlayCard(g, s, card);
}

void StepDealing(Game& g, Services& s) {
  if (AnyCardMoving(g)) {
    if (g.DeckPos > 0) StepCard(g, s, g.DeckCards[g.DeckPos - 1]);
    return;
  }
  if (g.DeckPos >= kPackSize) return;
  if (g.DeckCards[g.DeckPos].Code == kNoCard) return;  // a card the table has not told this game yet
  g.LaunchSlot = g.DealSlot;
  LaunchDealCard(g, s, g.DeckCards[g.DeckPos], g.DealOrder[g.DealSlot]);
  ++g.DeckPos;
  ++g.DealtCount;
  if (++g.DealRun == 3) {
    g.DealRun = 0;
    if (++g.DealSlot == 4) g.DealSlot = 0;
  }
}

void StepDeal4(Game& g, Services& s) {
  if (AnyCardMoving(g)) {
    if (g.DeckPos > 0) StepCard(g, s, g.DeckCards[g.DeckPos - 1]);
    return;
  }
  if (g.DeckPos >= kPackSize) return;
  if (g.DeckCards[g.DeckPos].Code == kNoCard) return;
  g.PauseEnded = false;
  LaunchTableCard(g, s, g.DeckCards[g.DeckPos]);
  ++g.DeckPos;
  ++g.DealRun;
}

void StepGatheringPhase(Game& g, Services& s, bool waitForUser) {
  if (AnyCardMoving(g)) {
    StepGathering(g, s);
    return;
  }
  if (waitForUser) {
    if (!g.CaptureReady) return;
    g.CaptureReady = false;
  }
  StartGathering(g, s);
  // A capture whose cards all lie where they are going has nothing to fly: it lands at once.
  if (!AnyCardMoving(g)) GatheringLanded(g);
}

void PileX(const Game& g, Side side, int& x, int& y) {
  x = side == Side::We ? g.Layout.WePileX() : g.Layout.TheyPileX();
  y = side == Side::We ? g.Layout.WePileY() : g.Layout.TheyPileY();
}

void StepPileFlight(Game& g, Services& s, Side side) {
  if (AnyCardMoving(g)) {
    StepTableCards(g, s);
    return;
  }
  int x = 0;
  int y = 0;
  PileX(g, side, x, y);
  SendToPile(g, s, x, y);
}

void StepSweepFlight(Game& g, Services& s, Side side) {
  if (AnyCardMoving(g)) {
    StepTableCards(g, s);
    return;
  }
  SweepFlight(g, s, side == Side::We);
}

void StepRemainders(Game& g, Services& s, Side side) {
  if (AnyCardMoving(g)) {
    StepTableCards(g, s);
    return;
  }
  if (g.TableCodeCount < 1) {
    RemaindersLanded(g, s, side);
    return;
  }
  MarkAllTaken(g);
  int x = 0;
  int y = 0;
  PileX(g, side, x, y);
  SendToPile(g, s, x, y);
}

// What the phase step of a frame does while cards fly and none of the cards it tests arrives: it moves
// each card of `moved` one frame on and tests each card of `tested` for its arrival, nothing more. It
// mirrors the flight branches of the steps above; any other case is not described (no quiet frames).
struct QuietFlight {
  // Only the first movedCount and testedCount entries are ever read, so the arrays start unfilled.
  std::array<CardRecord*, 40> moved;
  int movedCount = 0;
  std::array<CardRecord*, 12> tested;
  int testedCount = 0;

  void Move(CardRecord& c) { moved[movedCount++] = &c; }
  void Test(CardRecord& c) { tested[testedCount++] = &c; }
};

// Fills `f` for the current phase; false when the phase's next step is not a plain flight frame (nothing
// flies, a pause, a phase that waits, or a flight whose card the step never moves).
bool QuietFlightOf(Game& g, QuietFlight& f) {
  const std::string& st = g.GameState;
  if (st == Phase::NormalPlay) {
    // StepNormalPlay: the user's cards on places 0..8, each tested as it moves; then, unless the user is
    // awaited, the playing computer seat's card.
    for (int place = 0; place < kUserStepPlaces; ++place) {
      CardRecord& c = g.HandCards[0][place];
      if (!c.Moving) continue;
      f.Move(c);
      f.Test(c);
    }
    if (!g.HumanAwaited && g.CurrentSeat >= 1 && g.CurrentSeat <= 3 && g.AiSlot >= 0 && g.AiSlot < kHandPlaces) {
      CardRecord& c = g.HandCards[g.CurrentSeat][g.AiSlot];
      if (c.Moving) {
        f.Move(c);
        f.Test(c);
      }
    }
  } else if (st == Phase::DealingCards || st == Phase::Deal4) {
    // StepDealing, StepDeal4: the stock card last launched.
    if (g.DeckPos > 0 && g.DeckCards[g.DeckPos - 1].Moving) {
      f.Move(g.DeckCards[g.DeckPos - 1]);
      f.Test(g.DeckCards[g.DeckPos - 1]);
    }
  } else if (st == Phase::WeCardsGathering || st == Phase::WeXeriGathering || st == Phase::TheyCardsGathering ||
             st == Phase::TheyXeriGathering) {
    // StepGathering: every moving card before the played one; the first of them is tested.
    for (int i = 0; i < g.TableCount - 1; ++i) {
      if (!g.TableCards[i].Moving) continue;
      if (f.movedCount == 0) f.Test(g.TableCards[i]);
      f.Move(g.TableCards[i]);
    }
  } else if (st == Phase::WeCards || st == Phase::TheyCards || st == Phase::WeXeri || st == Phase::TheyXeri ||
             st == Phase::OurRemainders || st == Phase::TheirRemainders) {
    // StepTableCards: every moving table card; the last entry is tested.
    for (int i = 0; i < g.TableCount; ++i) {
      if (g.TableCards[i].Moving) f.Move(g.TableCards[i]);
    }
    if (g.TableCount < 1 || !g.TableCards[g.TableCount - 1].Moving) return false;
    f.Test(g.TableCards[g.TableCount - 1]);
  } else {
    return false;
  }
  // A step that moves nothing changes nothing: such frames are the stall the caller watches for.
  return f.movedCount > 0 && f.testedCount > 0;
}

}  // namespace

bool IsUserChoicePhase(std::string_view state) {
  return state == Phase::WeCardsGathering || state == Phase::WeXeriGathering;
}

void PauseFor(Game& g, Services& s, std::uint64_t ms) {
  g.SavedState = g.GameState;
  g.GameState = Phase::Paused;
  g.PauseStart = s.TickCount();
  g.PauseLength = ms;
}

void AfterPlay(Game& g) {
  if (g.PlayedCount == 12 || g.PlayedCount == 24) {
    g.GameState = Phase::DealingCards;
  } else if (g.PlayedCount == 36) {
    Card_Module::AwardRemainders(g);
  }
}

bool AnyCardMoving(const Game& g) {
  // Every frame asks this several times, and mostly nothing moves: each group is read whole, four cards
  // at a time and without a branch per card, and the answer taken after it.
  bool moving = false;
  for (const auto& hand : g.HandCards) moving |= AnyMoving(hand, kHandPlaces);
  if (moving) return true;
  if (AnyMoving(g.DeckCards, 52)) return true;
  return AnyMoving(g.TableCards, std::min(g.TableCount, static_cast<int>(g.TableCards.size())));
}

int HandSlotOfChoice(const Game& g, int k, int seat) {
  if (seat < 0 || seat > 3) return 0;
  int seen = 0;
  for (int place = 0; place < kHandPlaces; ++place) {
    if (!g.HandCards[seat][place].Visible) continue;
    if (seen == k) return place;
    ++seen;
  }
  return 0;
}

void PhaseStep(Game& g, Services& s) {
  const std::string& st = g.GameState;
  if (st == Phase::Paused) {
    StepPaused(g, s);
  } else if (st == Phase::NormalPlay) {
    StepNormalPlay(g, s);
  } else if (st == Phase::DealingCards) {
    StepDealing(g, s);
  } else if (st == Phase::Deal4) {
    StepDeal4(g, s);
  } else if (st == Phase::WeCardsGathering || st == Phase::WeXeriGathering) {
    StepGatheringPhase(g, s, g.CurrentSeat == 0);
  } else if (st == Phase::TheyCardsGathering || st == Phase::TheyXeriGathering) {
    StepGatheringPhase(g, s, false);
  } else if (st == Phase::WeCards) {
    StepPileFlight(g, s, Side::We);
  } else if (st == Phase::TheyCards) {
    StepPileFlight(g, s, Side::They);
  } else if (st == Phase::WeXeri) {
    StepSweepFlight(g, s, Side::We);
  } else if (st == Phase::TheyXeri) {
    StepSweepFlight(g, s, Side::They);
  } else if (st == Phase::OurRemainders) {
    StepRemainders(g, s, Side::We);
  } else if (st == Phase::TheirRemainders) {
    StepRemainders(g, s, Side::They);
  }
  // "END OF MATCH" and any unknown text: the frame waits for the user.
}

void SetSeatOutside(Game& g, int seat, bool outside) {
  if (seat < 0 || seat > 3) return;
  g.Outside.Seat[seat] = outside;
  g.Outside.HasPlay[seat] = false;
  // Whoever plays a seat from outside (a person at another machine, or a table this game only mirrors)
  // follows no rule the expert may assume: their plays are weighed, never ruled out.
  g.SeatIsPerson[seat] = outside;
  // A choice the computer was still working out for the seat is no longer its to make.
  if (g.Thinking.Seat == seat) g.Thinking.Active = false;
}

bool WithinTolerance(const Game& g, const CardRecord& card, float x, float y) {
  return !(std::fabs(x - card.TargetX) > g.Layout.ToleranceX() || std::fabs(y - card.TargetY) > g.Layout.ToleranceY());
}

std::uint64_t AdvanceQuietFlights(Game& g, std::uint64_t maxFrames) {
  // A flight that moves a card means a card is moving, so the step takes its flight branch.
  QuietFlight f;
  if (maxFrames == 0 || !QuietFlightOf(g, f)) return 0;
  // The frames before the first arrival of a tested card (that frame is the phase machine's own): each
  // tested card's path followed on its own, as the frames would move it.
  std::uint64_t frames = maxFrames;
  for (int i = 0; i < f.testedCount; ++i) {
    const CardRecord& c = *f.tested[i];
    float x = c.X;
    float y = c.Y;
    std::uint64_t n = 0;
    for (; n < frames; ++n) {
      x = FlightStep(x, c.DirX, c.StepX);
      y = FlightStep(y, c.DirY, c.StepY);
      if (WithinTolerance(g, c, x, y)) break;
    }
    frames = n;
  }
  for (int i = 0; i < f.movedCount; ++i) {
    CardRecord& c = *f.moved[i];
    for (std::uint64_t n = 0; n < frames; ++n) AdvanceOneFrame(c);
  }
  return frames;
}

void CardArrived(Game& g, Services& s, CardRecord& card) {
  if (!card.Moving) return;
  if (!WithinTolerance(g, card, card.X, card.Y)) return;
  card.Moving = false;

  const std::string& st = g.GameState;
  if (st == Phase::NormalPlay) {
    PlayedCardArrived(g, s, card);
  } else if (st == Phase::DealingCards) {
    DealCardArrived(g, card);
  } else if (st == Phase::Deal4) {
    TableCardArrived(g, s, card);
  } else if (st == Phase::WeCardsGathering || st == Phase::TheyCardsGathering ||
             st == Phase::WeXeriGathering || st == Phase::TheyXeriGathering) {
    GatheringLanded(g);
  } else if (st == Phase::WeCards) {
    CaptureLanded(g, Side::We, false);
  } else if (st == Phase::WeXeri) {
    CaptureLanded(g, Side::We, true);
  } else if (st == Phase::TheyCards) {
    CaptureLanded(g, Side::They, false);
  } else if (st == Phase::TheyXeri) {
    CaptureLanded(g, Side::They, true);
  } else if (st == Phase::OurRemainders) {
    RemaindersLanded(g, s, Side::We);
  } else if (st == Phase::TheirRemainders) {
    RemaindersLanded(g, s, Side::They);
  }
}

}  // namespace quindora::GameMain
