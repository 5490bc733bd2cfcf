// The two network commands without a window: a server of tables (--serve) and a computer player that sits
// at a table over the network (--join --bot).
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "net/net_host.h"
#include "rules/game_state.h"

namespace quindora::net {

// This machine's name, as the address a table is announced at ("localhost" when it has none).
std::string MachineName();

// The link a browser takes a seat from: the public URL when one is set, else http://WHERE:PORT/, with the
// table's code in the query.
std::string BrowserLink(const std::string& where, int webPort, const std::string& publicUrl, const std::string& code);

// Holds the tables until stopped (SIGINT, SIGTERM) or, with StopAfterMatches, until every table has played
// them. One line per table says where it is and its code: on `out`, or on `err` when `out` carries the
// plays' JSON lines. Returns the exit status.
int RunServe(const ServeOptions& options, std::ostream& out, std::ostream& err);

struct JoinOptions {
  std::string Host;
  int Port = kDefaultPort;
  std::string Code;
  std::string Name;
  int Seat = -1;
  std::optional<AiLevel> Level;          // none: the table's level
  std::uint64_t ConnectTimeoutMs = 5000;  // no answer within this long: the join fails
  std::uint64_t RejoinMs = 30000;         // after a cut, tries to get back for this long
};

// Sits at the table and lets the computer play the seat as fast as the table allows. Returns 0 when the
// table ends; 1 with a one-line message when it refuses the seat, cannot be reached or is lost. Writes one
// JSON line on `out` at the end: the seat, the plays checked against the table and how many differed.
int RunBot(const JoinOptions& options, std::ostream& out, std::ostream& err);

}  // namespace quindora::net
