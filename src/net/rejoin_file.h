// A window's rejoin token kept for a restart of the game: one small file per table and person, readable by
// the user alone, in the runtime folder, gone once the table has ended or the seat's keeping time is over.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "net/protocol.h"

namespace quindora::net {

// Which table and person a token is for: the address as typed, the port, the code and the name.
struct RejoinKey {
  std::string Address;
  int Port = 0;
  std::string Code;
  std::string Name;
};

struct KeptSeat {
  int Seat = -1;
  Token Rejoin{};
};

// The folder the tokens live in: $XDG_RUNTIME_DIR/quindora, else the cache folder's quindora/tables.
std::optional<std::filesystem::path> RejoinFolder();

class RejoinFile {
 public:
  // `folder` empty: no token is kept (no folder could be had). `keepMs`: how long after the game was last
  // seen at the table the seat is still kept for it.
  RejoinFile(std::optional<std::filesystem::path> folder, const RejoinKey& key, std::uint64_t keepMs);

  // The token kept for this table and person, if it is still good at `nowMs` (milliseconds of the wall
  // clock); a stale file is removed.
  std::optional<KeptSeat> Read(std::uint64_t nowMs) const;
  // Keeps the seat's token, as seen at the table at `nowMs`.
  void Write(const KeptSeat& seat, std::uint64_t nowMs) const;
  // The game is still at the table at `nowMs`: the keeping time runs from the last of these.
  void StillThere(std::uint64_t nowMs) const;
  // The table has ended, or the seat is no longer this person's.
  void Remove() const;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;  // empty: nothing kept
  std::string key_;
  std::uint64_t keepMs_;
};

// Milliseconds of the wall clock: a kept token outlives the process, so the steady clock will not do.
std::uint64_t WallMs();

}  // namespace quindora::net
