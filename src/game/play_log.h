// What a hand's plays did, followed from outside the engine: the JSON lines of a run's log, and the
// settled plays a table passes on to its players.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "rules/game_state.h"

namespace quindora {

// One play once its cards have come to rest: who played what, what lay on the table, what it took.
struct SettledPlay {
  int Hand = 0;
  int N = 0;  // 1..36 within the hand
  int Seat = 0;
  int Card = kNoCard;
  std::vector<int> Table;  // the table before the card came
  std::vector<int> Taken;
  bool Sweep = false;
};

// Follows one hand frame by frame and writes its play and remainder lines (when enabled). Every line may
// carry one more field after its type (a table's number, where a process runs several).
class PlayLog {
 public:
  PlayLog(std::ostream& out, bool enabled, std::string extraField = "");

  // Called for every settled play, whether or not lines are written.
  std::function<void(const Game&, const SettledPlay&)> OnPlay;

  void NewHand(int hand);
  // Called after every frame.
  void Observe(const Game& g);
  // Called when the hand has ended (the score page): settles a last play and writes the remainders.
  void HandEnded(const Game& g);
  // The hand's line: its scores and the match's.
  void WriteHand(const Game& g, int hand, int first);

 private:
  void Record(const Game& g);
  void Settle(const Game& g);
  std::string Open(const char* type) const;

  std::ostream& out_;
  bool enabled_;
  std::string extra_;
  int hand_ = 0;
  int lastPlayed_ = 0;
  bool pending_ = false;
  int n_ = 0;
  int seat_ = 0;
  int card_ = kNoCard;
  std::vector<int> table_;
  int weBefore_ = 0;
  int theyBefore_ = 0;
  int sweepsBefore_ = 0;
  bool inRemainders_ = false;
  bool remaindersWe_ = true;
};

// Whether a play made in this phase has settled: its cards have come to rest.
bool PlaySettled(const std::string& state);

}  // namespace quindora
