// A table's server and computer clients in one process, stepped in turn on loopback: every wait bounded.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/frame_logic.h"
#include "game/game_main.h"
#include "game/simulator.h"
#include "net/net_host.h"
#include "net/table_mirror.h"

namespace quindora::net::testing {

// One seat played by the computer through the network, as `quindora --join --bot` plays it, recording every
// message it receives; over ENet (ClientLink) or any link with the same calls (a WebSocket one).
template <class L>
class BasicBotClient {
 public:
  BasicBotClient() : mirror_(BotOptions()), services_(12345, err_) {}
  static MirrorOptions BotOptions() {
    MirrorOptions o;
    o.Bot = true;
    return o;
  }

  // Sends from this loopback address instead of the system's choice; before Join.
  void SendFrom(const std::string& address) { link_.SetLocalAddress(address); }

  bool Join(int port, const std::string& code, const std::string& name, int seat = -1, Token token = {}) {
    hello_ = Hello{};
    hello_.Code = code;
    hello_.Name = name;
    hello_.Seat = seat;
    hello_.Rejoin = token;
    Playing = true;
    Closed = false;
    std::string error;
    return link_.StartConnect("127.0.0.1", port, error);
  }

  // Takes what has come, plays on as far as it can, sends its messages.
  void Step() {
    if (!Playing) return;
    for (int n = 0; n < 1000; ++n) {
      ClientLink::Event ev = link_.Poll(0);
      if (ev.What == ClientLink::Event::None) break;
      if (ev.What == ClientLink::Event::Opened) {
        if (SendHello) link_.Send(hello_);
        continue;
      }
      if (ev.What == ClientLink::Event::Closed) {
        Closed = true;
        Playing = false;
        return;
      }
      Decoded d = Decode(ev.Bytes);
      if (!d.Msg) {
        BadMessages.push_back(d.Error);
        continue;
      }
      Received.push_back(*d.Msg);
      if (const auto* r = std::get_if<Refused>(&*d.Msg)) Refusal = r->Text;
      mirror_.Receive(*d.Msg);
    }
    for (int frames = 0; frames < 5000 && !mirror_.Blocked(); ++frames) {
      GameMain::InputSnapshot input;
      Game& g = mirror_.LocalGame();
      mirror_.Frame(services_, input);
      services_.now += 16;
      JumpVirtualClock(g, services_.now);
    }
    for (const Message& m : mirror_.TakeOutgoing()) {
      if (Drop && Drop(m)) continue;
      if (Hold) {
        Held.push_back(m);
      } else {
        link_.Send(m);
      }
    }
  }

  // Drops the connection without a word, as a killed process would.
  void Kill() {
    link_.~L();
    new (&link_) L();
    Playing = false;
  }
  void Leave() {
    link_.Send(net::Leave{});
    link_.Close(0);
    Playing = false;
  }

  L& Link() { return link_; }
  TableMirror& Mirror() { return mirror_; }

  bool Playing = true;
  bool SendHello = true;  // say HELLO once connected
  bool Closed = false;
  bool Hold = false;  // keep the messages it would send in Held instead
  std::function<bool(const Message&)> Drop;  // messages it would send that are never sent
  std::vector<Message> Held;
  std::string Refusal;
  std::vector<Message> Received;
  std::vector<std::string> BadMessages;

 private:
  Hello hello_;
  std::ostringstream err_;
  L link_;
  TableMirror mirror_;
  SimServices services_;
};
using BotClient = BasicBotClient<ClientLink>;

// Follows what one client was told, hand by hand, and notes anything it could not have seen.
inline std::vector<std::string> HiddenCardsSeen(const std::vector<Message>& received, int seat) {
  std::vector<std::string> faults;
  std::set<int> dealt, played, table;
  int hand = 0;
  bool watching = false;
  // Every card dealt to the seat is played by it; it may also have played cards of rounds dealt before
  // it sat down, which it was never shown.
  const auto endHand = [&] {
    if (!std::includes(played.begin(), played.end(), dealt.begin(), dealt.end())) {
      faults.push_back("hand " + std::to_string(hand) + ": cards dealt to the seat that it did not play");
    }
  };
  for (const Message& m : received) {
    if (const auto* w = std::get_if<Welcome>(&m)) watching = w->Watching;
    if (const auto* d = std::get_if<Deal>(&m); d != nullptr && watching && !d->Cards.empty()) {
      faults.push_back("cards dealt to a seat while it only watched");
    }
    if (const auto* d = std::get_if<Deal>(&m)) {
      if (d->Round == 1) {
        if (hand > 0) endHand();
        ++hand;
        dealt.clear();
        played.clear();
        table = std::set<int>(d->Table.begin(), d->Table.end());
      }
      dealt.insert(d->Cards.begin(), d->Cards.end());
    } else if (const auto* p = std::get_if<Played>(&m)) {
      if (p->Seat == seat) played.insert(p->Card);
      if (p->Seat != seat && dealt.contains(p->Card)) faults.push_back("another seat played a card dealt to this one");
      for (int c : p->Taken) {
        if (!table.erase(c)) faults.push_back("a taken card that never lay on the table: " + std::to_string(c));
      }
      if (p->Taken.empty()) table.insert(p->Card);
    }
  }
  if (hand > 0) endHand();
  return faults;
}

inline ServeOptions FastTable(std::uint64_t seed = 7) {
  ServeOptions o;
  o.Bind = "127.0.0.1";
  o.Port = 0;
  o.Codes = {"TEST42"};
  o.Table.Fast = true;
  o.Table.StopAfterMatches = 1;
  o.Table.NextWaitMs = 60000;
  o.Seed = seed;
  return o;
}

// Steps the server and the clients in turn until `done` holds or `limitMs` of wall time have passed.
inline bool RunUntil(TableHost& host, std::vector<BotClient*> bots, const std::function<bool()>& done,
                     int limitMs = 60000) {
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(limitMs)) {
    host.Service(1);
    for (BotClient* b : bots) b->Step();
    if (done()) return true;
  }
  return false;
}

}  // namespace quindora::net::testing
