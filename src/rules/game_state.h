// The whole state of one game as a plain value: cards, piles, scores, phase and layout.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quindora {

// A card is identified by its code: (rank - 1) * 4 + suit order (C 0, D 1, H 2, S 3); -1 is no card.
// Codes 28..39 (eights, nines, tens) exist in the tables but never enter play.
inline constexpr int kNoCard = -1;
inline constexpr int kPackSize = 40;

// One card picture anywhere on the table: stock, hands, table, piles.
struct CardRecord {
  float X = 0;
  float Y = 0;
  int Code = kNoCard;
  bool Visible = false;
  bool FaceUp = false;
  bool Moving = false;
  float TargetX = 0;
  float TargetY = 0;
  float StepX = 0;
  float StepY = 0;
  int DirX = 0;
  int DirY = 0;
  int HomeX = 0;
  int HomeY = 0;
  int Width = 0;
  int Height = 0;
  bool Taken = false;
  int Slot = 0;
  bool Selected = false;

  bool operator==(const CardRecord&) const = default;
};

// A place on the table where a card may lie.
struct TableSlot {
  int X = 0;
  int Y = 0;
  bool Used = false;
};

// One place of a side's fan of sweep markers; Order names the entry drawn at this place.
struct SweepMark {
  int X = 0;
  int Y = 0;
  int Order = 0;
  bool Visible = false;
  int Code = kNoCard;
  float CurX = 0;
  float CurY = 0;
};

// Points of one side in the current hand.
struct TeamScore {
  int Total = 0;
  int Sweeps = 0;
  int PrimePoint = 0;
  int PrimeTotal = 0;
  int SevenOfCoins = 0;
  int CoinsPoint = 0;
  int CoinsCount = 0;
  int CardsPoint = 0;
  std::array<bool, 4> SweepFlag{};  // only SweepFlag[0] is ever set: this play is a sweep
};

// The screen layout constants, filled once at start-up by ComputeTableLayout.
// Rows are numbered 1..91 as the layout table numbers them; Row[0] is unused.
struct TableLayout {
  std::array<std::int16_t, 89> Row{};  // rows 1..88
  std::string Blanks;                  // row 89
  float Row90 = 0;                     // 15 scaled
  float Row91 = 0;                     // 11 scaled

  // Named views of the rows the game reads.
  int ScreenW() const { return Row[9]; }
  int ScreenH() const { return Row[10]; }
  int WePileX() const { return Row[15]; }
  int TheyPileX() const { return Row[16]; }
  int WePileY() const { return Row[17]; }
  int TheyPileY() const { return Row[18]; }
  int ScoreX() const { return Row[19]; }
  int ScoreY() const { return Row[20]; }
  int ScoreLineHeight() const { return Row[21]; }
  int ScoreTotalX() const { return Row[22]; }
  int ScoreTotalY() const { return Row[23]; }
  int ResultX() const { return Row[24]; }
  int ResultY() const { return Row[25]; }
  int StockX() const { return Row[26]; }
  int StockOffsetX() const { return Row[27]; }
  int StockStepX() const { return Row[28]; }
  int StockY() const { return Row[29]; }
  int ScorePicX() const { return Row[32]; }
  int ScorePicY() const { return Row[33]; }
  int ClockX() const { return Row[34]; }
  int ClockY() const { return Row[35]; }
  int GatherSpreadX() const { return Row[36]; }
  int GatherSpreadY() const { return Row[37]; }
  int SweepPileSpreadX() const { return Row[38]; }
  int SweepPileSpreadY() const { return Row[39]; }
  int SweepFramesX() const { return Row[50]; }
  int SweepFramesY() const { return Row[51]; }
  int ToleranceX() const { return Row[52]; }
  int ToleranceY() const { return Row[53]; }
  int GatherFrames() const { return Row[54]; }
  int MoveFrames() const { return Row[55]; }
  int DealSpeedDivisor() const { return Row[56]; }
  int PlaySpreadX() const { return Row[58]; }
  int PlaySpreadY() const { return Row[60]; }
  // Deal targets per seat: base x, x step per card already in the hand, y.
  int DealX(int seat) const { return Row[kDealXRow[seat]]; }
  int DealStepX(int seat) const { return Row[kDealStepRow[seat]]; }
  int DealY(int seat) const { return Row[kDealYRow[seat]]; }
  static constexpr int kDealXRow[4] = {61, 64, 67, 70};
  static constexpr int kDealStepRow[4] = {62, 66, 68, 72};
  static constexpr int kDealYRow[4] = {63, 65, 69, 71};
  int TableSpreadX() const { return Row[76]; }
  int TableSpreadY() const { return Row[78]; }
  int HandX() const { return Row[85]; }
  int HandStepX() const { return Row[86]; }
  int HandY() const { return Row[87]; }
  int CardWidth() const { return Row[88]; }
};

// What the player's aids show: the keyboard focus, the hint's marks, the guides and the help page. They
// change no rule and nothing of the table; all of it stays off until a new key or option is used.
// What the guides' status line says the table waits for, newest state first: see SettleAids.
enum class GuideStatus : std::uint8_t {
  None,
  YourTurn,       // "Your turn"
  NoCapture,      // "No capture: play any card" (after H, guides or not)
  ChooseCards,    // "Choose the cards to take", with the selection's sum of the played card's value
  AceTakesTable,  // "Click a table card: the ace takes the table"
  SingleMustGo,   // a sum adds up while a single card of that value lies on the table
  SumTooHigh,     // the selection adds up to more than the played card
};

struct PlayerAids {
  // The keyboard focus: shown once a play key was used, hidden again when the pointer moves. It lies on
  // hand place FocusHand of seat 0 on the user's turn, on table entry FocusTable during the user's
  // capture choice, and nowhere (-1) otherwise.
  bool FocusShown = false;
  int FocusHand = -1;
  int FocusTable = -1;
  int LastMouseX = -1;
  int LastMouseY = -1;

  // The hint's marks, one bit per hand place of seat 0 and per table entry; they stay until the
  // choice they help with is made.
  std::uint16_t HintHand = 0;
  std::uint64_t HintTable = 0;

  // The guides: a mark at the seat on turn, the card just played outlined, the match score, the pause
  // sign and the reason a selection is refused.
  bool Guides = false;
  int LastPlayedCode = kNoCard;  // the card just played, outlined while it lies on the table
  int PlayedSeen = 0;            // PlayedCount when LastPlayedCode was noted
  int SingleToTake = 0;  // the selection adds up but a single card of this value must be taken (0: no)

  // The guides' status line: H found no card that captures on this turn of the user (shown with or without
  // the guides, until the turn ends); all sound is off (a small mark at the line's end).
  bool NoCaptureNoted = false;
  bool SoundOff = false;
  GuideStatus Status = GuideStatus::None;
  int StatusSum = 0;    // the selected cards' sum, during the capture choice
  int StatusValue = 0;  // the played card's value, during the capture choice

  // The page of keys over the table; the game stands still while it shows.
  bool HelpShown = false;
  // Escape closed the page of keys and is still held: it leaves the game only once released and
  // pressed again.
  bool EscapeClosedHelp = false;
};

// How the computer players of a side choose: the one-move evaluation, the stronger level that plays
// sampled deals of the unseen cards to the end of the hand, or the expert, which also reads the plays of
// the round for what they tell of the hidden hands.
enum class AiLevel { Normal, Strong, Expert };

// One card played in the current deal round, as every seat saw it: who played it and the table it was
// played onto. A seat's hand when it played is its hand now and the cards it played since, so these
// notes and the seat's levels are all it takes to ask how likely a seat was to play as it did.
struct PlayNote {
  std::int8_t Seat = 0;
  std::int8_t Code = kNoCard;
  std::int8_t TableCount = 0;
  bool SevenOfCoinsOut = false;         // in a captured pile or on the table before the play
  std::array<std::int8_t, 36> Table{};  // the table before the play, in the order of TableCards
  std::array<std::int8_t, 15> ValueSeen{};
  bool operator==(const PlayNote&) const = default;
};
inline constexpr int kPlaysPerRound = 12;

// One move in the expert's tree of plays: a card played with the table places it took, by the seat that
// played it, and how the hands through it ended for that seat's side.
struct SearchNode {
  std::uint64_t Move = 0;
  std::int32_t FirstChild = -1;
  std::int32_t NextSibling = -1;
  std::int32_t Visits = 0;
  std::int32_t Available = 0;  // times the move could be made when its parent was reached
  float Total = 0;
  std::int8_t Seat = -1;
  bool operator==(const SearchNode&) const = default;
};

// A stronger player's choice in progress. It is worked out over several frames, a few samples each,
// so the table goes on being drawn meanwhile.
struct AiThinking {
  static constexpr int kMaxPairs = 64;  // (card, capture) pairs weighed; a real hand has far fewer
  bool Active = false;
  int Seat = -1;
  std::uint64_t Seed = 0;  // the samples of this choice; it changes with anything the seat sees
  int SamplesDone = 0;
  std::array<float, kMaxPairs> Total{};  // summed results of each pair over the samples done
  std::vector<SearchNode> Tree;           // the expert's tree of plays so far
};

// A play decided away from this game (by a person at another machine, or by the table a client mirrors):
// the card and the codes of the table cards it takes.
struct OutsidePlay {
  int Card = kNoCard;
  std::array<int, 36> Taken{};
  int TakenCount = 0;

  bool operator==(const OutsidePlay&) const = default;
};

// Seats whose plays come from outside the engine. Such a seat of 1..3 plays the play waiting for it and,
// while none waits, keeps its turn as a stronger player does while it thinks; seat 0 is played through
// the input, by whoever drives it (OutsideSeat0). Nobody uses any of it in a game played at one machine.
struct OutsideSeats {
  std::array<bool, 4> Seat{};
  std::array<bool, 4> HasPlay{};
  std::array<OutsidePlay, 4> Next{};
  // The score page's click or Enter only asks for the next hand (Asked), which someone else deals; the
  // hands come from a table elsewhere, and a card of this seat not yet known to it shows its back.
  bool HandsFromOutside = false;
  bool Asked = false;
};

// Every value of a running game. Names follow the game's own vocabulary.
struct Game {
  // Settings chosen before the game starts.
  bool AcesMode = false;
  TableLayout Layout;
  int CardHeight = 151;
  std::array<AiLevel, 2> SideLevel{};  // [0] WE (seats 0 and 2), [1] THEY (seats 1 and 3)
  std::uint64_t AiSeed = 0;            // the stronger players' samples start from it
  std::array<bool, 4> SeatIsPerson{};  // a person chooses this seat's cards (the user at seat 0)

  // Stock.
  std::array<int, 54> DeckOrder{};
  std::array<CardRecord, 53> DeckCards{};
  int DeckPos = 0;

  // Table.
  std::array<CardRecord, 36> TableCards{};
  int TableCount = 0;
  std::array<int, 31> TableCodes{};
  int TableCodeCount = 0;
  std::array<TableSlot, 31> TableSlots{};

  // Hands: codes and the pictures of each seat.
  std::array<std::array<int, 13>, 4> HandCodes{};
  std::array<int, 4> HandCount{};
  std::array<std::array<CardRecord, 13>, 4> HandCards{};

  // Captured piles: pictures and codes per side.
  std::array<CardRecord, 53> WePile{};
  std::array<CardRecord, 53> TheyPile{};
  int WePileCount = 0;
  int TheyPileCount = 0;
  std::array<int, 53> WeCodes{};
  std::array<int, 53> TheyCodes{};
  int WeCount = 0;
  int TheyCount = 0;
  std::array<SweepMark, 16> WeSweepMarks{};
  std::array<SweepMark, 16> TheySweepMarks{};
  int WeMarkCount = 0;  // sweep markers in use: the place of a side's next sweep card
  int TheyMarkCount = 0;

  // Turn and hand values.
  int CurrentSeat = 0;
  int LastCapturer = 0;
  int PlayedCount = 0;
  std::array<int, 15> ValueSeen{};
  bool FirstDealDone = false;
  // The plays of the current deal round: the first PlayedCount % 12 notes are this round's.
  std::array<PlayNote, kPlaysPerRound> RoundPlays{};

  // Capture of the current play.
  std::array<int, 36> CaptureList{};
  int CaptureCount = 0;
  bool AceTakesAll = false;
  bool CaptureReady = false;
  int CaptureSize = 0;

  // Scores and match.
  TeamScore WeScore;
  TeamScore TheyScore;
  int MatchWe = 0;
  int MatchThey = 0;
  int TargetScore = 20;
  int HandNo = 0;
  std::array<int, 41> HistWe{};
  std::array<int, 41> HistThey{};
  bool MatchOver = false;
  bool MatchTied = false;
  std::string ResultText;

  // Phase machine.
  std::string GameState = "DEALING CARDS";
  int DealtCount = 0;
  std::array<int, 5> DealOrder{};
  int DealSlot = 0;
  int DealRun = 0;
  int LaunchSlot = 0;
  bool HumanAwaited = false;
  bool HumanPlayed = false;
  bool ClickTaken = false;
  int AiSlot = 0;
  int ChoosingSeat = -1;  // the seat of 1..3 whose turn has come and whose card is not chosen yet
  std::string SavedState;
  std::uint64_t PauseStart = 0;
  std::uint64_t PauseLength = 0;
  bool PauseEnded = false;

  // A stronger computer player's choice still being worked out.
  AiThinking Thinking;
  // Seats played from another machine.
  OutsideSeats Outside;

  // Frame logic.
  int PickedSlot = -1;
  bool KeyLatch = false;
  bool Paused = false;

  // Added to the game: keys, hints and guides.
  PlayerAids Aids;
  // No one watches this game (the simulator): nothing shows the aids, so their bookkeeping is skipped, and
  // frames in which only cards fly may be covered at once instead of one by one.
  bool Headless = false;
};

}  // namespace quindora
