// The settings a run of the game starts with: the options window's choices plus the command line's extras.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "i18n/i18n.h"
#include "rules/game_state.h"

namespace quindora {

// The three decks in the order the options window lists them: the name (a value of Settings::DeckName)
// and what the deck is, as the options window captions it and --help lists it. The pictures are the
// game's own drawings, made at any screen's size.
struct DeckKind {
  std::string_view Name;
  std::string_view Caption;
};
inline constexpr std::array<DeckKind, 3> kDecks = {{
    {"Royal", N_("Royal: Latin-suited cards, Sicily pattern")},
    {"Grafop", N_("Grafop: Latin-suited cards, Roman pattern")},
    {"Camoin", N_("Camoin: Latin-suited cards, Tuscan pattern")},
}};

// How this run takes part in a table played over the network: not at all (the described game), as a
// server without a window, as a game window that hosts the table, or as a player joining one.
enum class NetRole { None, Serve, Host, Join };

// Who plays seat 0 in a simulation: the computer player, or a player that clicks at random.
enum class SimulatedSeat0 { Computer, Random };

struct Settings {
  // Chosen in the options window; the command line can preset them.
  std::string DeckName = "Royal";  // "Royal", "Grafop" or "Camoin"
  std::string Resolution = "800x600";
  bool SlowAnimation = false;
  bool AcesMode = true;  // game mode "Quindora" (aces take the whole table); false is "Velmo "
  bool FullScreen = true;
  bool UseVideoMemory = false;
  int ScreenWidth = 800;
  int ScreenHeight = 600;
  AiLevel Level = AiLevel::Normal;  // the computer seats' level: "Stronger computer players", --level

  // Command line only.
  bool ShowOptions = true;            // false with --no-options: start the game at once
  std::optional<std::uint64_t> Seed;  // repeatable deals
  std::string PackPath;               // empty: look for the pack in the usual places
  bool Demo = false;                  // the computer plays seat 0 too
  std::optional<int> Frames;          // stop after this many frames
  std::string ScreenshotFile;         // with Frames: save the last frame here
  bool ShowFps = false;               // the window title shows the pointer and the frame rate
  std::optional<int> Simulate;        // hands to play without a window
  SimulatedSeat0 Seat0 = SimulatedSeat0::Computer;
  bool LogPlays = false;                // with Simulate: one line per play as well
  bool SimulateMatches = false;         // with Simulate: the number counts whole matches, not hands
  std::optional<AiLevel> SimulateWe;    // with Simulate: the level of seats 0 and 2 instead of Level
  std::optional<AiLevel> SimulateThey;  // with Simulate: the level of seats 1 and 3 instead of Level

  // Playing with others over the network; nothing of it starts while Role is None.
  struct Network {
    NetRole Role = NetRole::None;
    std::string Address;           // --join HOST[:PORT]: the host part
    int Port = 47078;              // the table's port (--port, or the :PORT of --join)
    std::string Code;              // the table's invitation code; empty: a random one (serve, host)
    std::string Name;              // the player's name at the table; empty: the login name
    std::optional<int> Seat;       // --seat 0-3: the seat asked for
    bool Bot = false;              // --bot: the computer plays this seat, with no window
    bool LevelGiven = false;       // --level was given: a bot plays at it instead of the table's level
    int Tables = 1;                // --tables N: tables one server holds
    int StopAfter = 0;             // --stop-after N: the server ends once every table played N matches
    bool Fast = false;             // --fast: no pauses and no flight time at the server's tables
    std::optional<double> StartAfter;  // --start-after SECONDS: a served table starts with whoever sits
    // Limits of the server; times in seconds.
    int MaxPerAddress = 8;
    int MaxPending = 64;
    double HelloTimeout = 10;
    double Silence = 15;
    double Rejoin = 30;
    double NextWait = 15;
    double MaxPause = 300;               // --max-pause: a served table's pause ends by itself
    std::optional<double> TurnLimit;     // --turn-limit: the computer plays a turn left this long
    std::string Bind;                    // --bind: the one address a table listens on
    // The table's web side: browsers at its TCP port (--web-port; none: the table's port number), off with
    // --no-web; a reverse proxy's address whose X-Forwarded-For is believed; the link printed and shown.
    std::optional<int> WebPort;
    bool NoWeb = false;
    std::string TrustedProxy;
    std::string PublicUrl;

    bool operator==(const Network&) const = default;
  } Net;

  // Player's aids added to the game, off by default.
  bool Guides = false;  // the guides on the table from the start (also the options window's box; key G)
  bool Mute = false;    // start with all sound off (key M)

  bool operator==(const Settings&) const = default;
};

// Screen size for a resolution text: "800x600" gives 800 x 600, anything else 1024 x 768.
inline void ApplyResolution(Settings& settings) {
  const bool small = settings.Resolution == "800x600";
  settings.ScreenWidth = small ? 800 : 1024;
  settings.ScreenHeight = small ? 600 : 768;
}

}  // namespace quindora
