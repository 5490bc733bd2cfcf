// A fingerprint of everything the table drawing shows (FNV-1a over the drawn fields).
#include "startup/scene_fingerprint.h"

#include <cstring>

namespace quindora {
namespace {

// Runs 64-bit FNV-1a: hash_ starts at the standard offset basis, and each byte is XORed in and
// then multiplied by the standard 64-bit FNV prime, so any change to any byte almost always
// changes the result.
class Fnv {
 public:
  template <typename T>
  void Add(const T& value) {
    // Hashes the value's raw bytes, so the type matters as well as the value: an int 1 and a
    // std::size_t 1 add different byte counts and give different hashes.
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (unsigned char b : bytes) hash_ = (hash_ ^ b) * 1099511628211ull;
  }
  // Adds the length after the characters, so two strings added in a row stay apart: "ab" then "c"
  // and "a" then "bc" add the same characters but different lengths.
  void Add(std::string_view text) {
    for (char c : text) Add(c);
    Add(text.size());
  }
  // Only the fields the drawing shows go in; a change to any other field of the card leaves the
  // fingerprint as it was.
  void Add(const CardRecord& r) {
    Add(r.X);
    Add(r.Y);
    Add(r.Code);
    Add(r.Visible);
    Add(r.FaceUp);
    Add(r.Moving);
    Add(r.Selected);
  }
  template <typename T, std::size_t N>
  void AddAll(const std::array<T, N>& items) {
    for (const T& item : items) Add(item);
  }
  std::uint64_t Value() const { return hash_; }

 private:
  std::uint64_t hash_ = 14695981039346656037ull;
};

// Every one of the 16 marks is added, invisible ones included.
void AddMarks(Fnv& f, const std::array<SweepMark, 16>& marks) {
  for (const SweepMark& m : marks) {
    f.Add(m.X);
    f.Add(m.Y);
    f.Add(m.Order);
    f.Add(m.Visible);
    f.Add(m.Code);
  }
}

void AddScore(Fnv& f, const TeamScore& s) {
  f.Add(s.CoinsCount);
  f.Add(s.SevenOfCoins);
  f.Add(s.PrimeTotal);
  f.Add(s.Sweeps);
}

// What the new keys and options show: the focus, the hint's marks, the guides, the page of keys.
void AddAids(Fnv& f, const Game& g) {
  const PlayerAids& a = g.Aids;
  f.Add(a.FocusShown);
  f.Add(a.FocusHand);
  f.Add(a.FocusTable);
  f.Add(a.HintHand);
  f.Add(a.HintTable);
  f.Add(a.Guides);
  f.Add(a.LastPlayedCode);
  f.Add(a.SingleToTake);
  f.Add(a.HelpShown);
  f.Add(a.NoCaptureNoted);
  f.Add(a.SoundOff);
  f.Add(a.Status);
  f.Add(a.StatusSum);
  f.Add(a.StatusValue);
  f.Add(g.Paused);
}

}  // namespace

// The fields are added in a fixed order, and the same values in a different order hash
// differently. The callers compare results only against this function's own earlier results.
std::uint64_t SceneFingerprint(const Game& g, std::string_view clockText, int mouseX, int mouseY) {
  Fnv f;
  f.Add(std::string_view(g.GameState));
  f.Add(clockText);
  f.Add(mouseX);
  f.Add(mouseY);
  f.Add(g.CurrentSeat);
  f.Add(g.DeckPos);
  f.AddAll(g.DeckCards);
  f.Add(g.TableCount);
  // Only the first TableCount table entries count, so stale entries past the count never change
  // the fingerprint. The deck and hands are hashed as whole arrays.
  for (int i = 0; i < g.TableCount; ++i) f.Add(g.TableCards[i]);
  for (const auto& hand : g.HandCards) f.AddAll(hand);
  // Both counts go in before the piles, so moving a card from one side's pile to the other's still
  // changes the hash.
  f.Add(g.WePileCount);
  f.Add(g.TheyPileCount);
  for (int i = 0; i < g.WePileCount; ++i) f.Add(g.WePile[i]);
  for (int i = 0; i < g.TheyPileCount; ++i) f.Add(g.TheyPile[i]);
  AddMarks(f, g.WeSweepMarks);
  AddMarks(f, g.TheySweepMarks);
  // The score page.
  f.Add(g.WeCount);
  f.Add(g.TheyCount);
  AddScore(f, g.WeScore);
  AddScore(f, g.TheyScore);
  f.Add(g.HandNo);
  f.AddAll(g.HistWe);
  f.AddAll(g.HistThey);
  f.Add(g.MatchWe);
  f.Add(g.MatchThey);
  f.Add(std::string_view(g.ResultText));
  AddAids(f, g);
  return f.Value();
}

}  // namespace quindora
