// Tables on the local network: a host announces its table through DNS-SD and a joining player lists the
// tables found, both through Avahi in a module of its own that is loaded only when asked for.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quindora {

// The DNS-SD service type of a table: the game's connections run over UDP.
inline constexpr std::string_view kLanServiceType = "_quindora._udp";
// The module holding the Avahi client, and where it is looked for (see LanModuleCandidates).
inline constexpr std::string_view kLanModuleName = "libquindora-lan.so";

// The TXT record's keys: the protocol version the table speaks and how many seats no person holds yet.
// The table's code never goes into the record: it is an invitation, not something to broadcast.
inline constexpr std::string_view kLanTxtProtocol = "proto";
inline constexpr std::string_view kLanTxtFreeSeats = "free";

// One table found on the local network.
struct LanTable {
  std::string ServiceName;  // "Quindora table of Ada"
  std::string Host;         // the host's own name on the network, such as "ada-laptop.local"
  std::string Address;      // its numeric address, IPv4 when it has one ("192.168.1.20")
  int Port = 0;
  std::map<std::string, std::string, std::less<>> Txt;  // the TXT record's key=value pairs

  bool operator==(const LanTable&) const = default;
};

// What a host announces: its table by the host's name, the port it listens on, what may join.
struct LanAnnouncement {
  std::string PlayerName;  // empty: the service is called just "Quindora table"
  int Port = 47078;
  int ProtocolVersion = 1;
  int FreeSeats = 3;
};

// "Quindora table of NAME", or "Quindora table" for an empty name; cut to DNS-SD's 63 bytes for a
// service name, never inside a UTF-8 character.
inline std::string LanServiceName(std::string_view playerName) {
  std::string name = "Quindora table";
  if (!playerName.empty()) name += " of " + std::string(playerName);
  constexpr std::size_t kMaxBytes = 63;
  if (name.size() > kMaxBytes) {
    std::size_t end = kMaxBytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    name.resize(end);
  }
  return name;
}

// A table being announced; the announcement is withdrawn when this object goes.
class LanAnnouncer {
 public:
  virtual ~LanAnnouncer() = default;
  // Called by the table whenever a person takes or leaves a seat; the TXT record follows. Any thread.
  virtual void SetFreeSeats(int freeSeats) = 0;
  // True once the network has accepted the name (after a few hundred milliseconds of probing).
  virtual bool Announced() const = 0;
  // The name in use: the one asked for, or "... #2" after a clash with another table of the same name.
  virtual std::string AnnouncedName() const = 0;
};

// The tables found so far, kept up to date by a thread of Avahi's own: never blocks its caller.
class LanBrowser {
 public:
  virtual ~LanBrowser() = default;
  // A copy of the list, sorted by service name; one entry per table even when it is seen on several
  // interfaces or over both IPv4 and IPv6.
  virtual std::vector<LanTable> Tables() const = 0;
  // Grows whenever the list changes: a window's timer or the game's frame reads this cheaply and calls
  // Tables() only when it moved.
  virtual std::uint64_t Changes() const = 0;
};

// Where the module may lie: beside the program (the build tree), then its install's lib/games/quindora;
// without a program folder, only where an install puts it. The program folder defaults to this process's.
std::vector<std::filesystem::path> LanModuleCandidates(
    const std::optional<std::filesystem::path>& programFolder);

// Where to load the module from: an empty path means the first of LanModuleCandidates(this program).
struct LanModuleLocation {
  std::filesystem::path Module;
};

// Start announcing or browsing. Without the module or without a running Avahi daemon (most machines
// outside a desktop session, and every test run), these return nullptr and `notice` gets one line that
// says why; joining by address works all the same.
std::unique_ptr<LanAnnouncer> StartLanAnnouncer(const LanAnnouncement& announcement, std::string& notice,
                                                const LanModuleLocation& location = {});
std::unique_ptr<LanBrowser> StartLanBrowser(std::string& notice, const LanModuleLocation& location = {});

// The module's two entries, looked up by name (kLanAnnounceEntry, kLanBrowseEntry): each returns a new
// object that the caller owns, or nullptr with `notice` set.
inline constexpr const char* kLanAnnounceEntry = "QuindoraLanAnnounce";
inline constexpr const char* kLanBrowseEntry = "QuindoraLanBrowse";
using LanAnnounceEntry = LanAnnouncer* (*)(const LanAnnouncement& announcement, std::string& notice);
using LanBrowseEntry = LanBrowser* (*)(std::string& notice);

}  // namespace quindora
