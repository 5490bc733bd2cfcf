// What the game window writes about a table played over the network besides the cards: the names at the
// seats, the lobby before the first deal (with the host's invitation), a passing notice, a lost connection
// and who paused the table.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace quindora {

// Empty texts are not drawn; with nobody using the network every text is empty and nothing is drawn.
struct TableLines {
  std::array<std::string, 4> SeatNames;  // by local seat: this player's own first, then round the table
  std::vector<std::string> Lobby;        // before the first deal: the code, who sits where, how it starts;
                                         // while a join connects: where to
  std::vector<std::string> Invitation;   // the host's lobby: the addresses and code to tell the others
  std::string Notice;                    // someone left, came back, the computer took a seat; for a while
  std::string Connection;                // while the connection is lost
  std::string PausedBy;                  // while the table is paused: who paused it
  bool operator==(const TableLines&) const = default;
  bool Empty() const { return *this == TableLines{}; }
};

}  // namespace quindora
