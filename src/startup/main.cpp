// Program entry: the command line, the options window, then the game (or a headless simulation).
#include <algorithm>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "game/simulator.h"
#include "i18n/i18n.h"
#include "net/lan_discovery.h"
#include "net/net_commands.h"
#include "net/protocol.h"
#include "net/window_seat.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "resources/pak_file.h"
#include "resources/unpack.h"
#include "startup/command_line.h"
#include "startup/deck_previews.h"
#include "startup/find_pack.h"
#include "startup/game_app.h"
#include "startup/options_module.h"

namespace {

int Simulate(const quindora::Settings& settings) {
  quindora::SimOptions options;
  (settings.SimulateMatches ? options.matches : options.hands) = *settings.Simulate;
  options.we = settings.SimulateWe.value_or(settings.Level);
  options.they = settings.SimulateThey.value_or(settings.Level);
  options.seed = settings.Seed;
  options.acesMode = settings.AcesMode;
  options.slow = settings.SlowAnimation;
  options.seat0Random = settings.Seat0 == quindora::SimulatedSeat0::Random;
  options.logPlays = settings.LogPlays;
  return quindora::RunSimulation(options, std::cout, std::cerr);
}

// The table's web side, unless --no-web: the browser page from the build tree or the install.
std::optional<quindora::net::WebServeOptions> WebFrom(const quindora::Settings& settings) {
  const auto& n = settings.Net;
  if (n.NoWeb) return std::nullopt;
  quindora::net::WebServeOptions web;
  web.Port = n.WebPort;
  web.TrustedProxy = n.TrustedProxy;
  web.PublicUrl = n.PublicUrl;
  if (auto folder = quindora::FindPageFolderFrom(quindora::ProgramFolder(""))) web.PageFolder = *folder;
  return web;
}

// A table served without a window.
int Serve(const quindora::Settings& settings) {
  using namespace quindora::net;
  const auto& n = settings.Net;
  ServeOptions options;
  options.Bind = n.Bind;
  options.Port = n.Port;
  for (int i = 0; i < n.Tables; ++i) {
    std::string code = n.Code.empty() ? RandomCode() : n.Tables == 1 ? n.Code : n.Code + std::to_string(i + 1);
    // Random codes of several tables differ: a clash is drawn again.
    while (n.Code.empty() && std::find(options.Codes.begin(), options.Codes.end(), code) != options.Codes.end()) {
      code = RandomCode();
    }
    options.Codes.push_back(code);
  }
  const auto ms = [](double seconds) { return static_cast<std::uint64_t>(seconds * 1000); };
  options.Table.AcesMode = settings.AcesMode;
  options.Table.TableLevel = settings.Level;
  options.Table.Fast = n.Fast;
  options.Table.LogPlays = settings.LogPlays;
  if (n.StartAfter) options.Table.StartAfterMs = ms(*n.StartAfter);
  options.Table.NextWaitMs = ms(n.NextWait);
  options.Table.RejoinMs = ms(n.Rejoin);
  options.Table.StopAfterMatches = n.StopAfter;
  options.Table.MaxPauseMs = ms(n.MaxPause);
  if (n.TurnLimit) options.Table.TurnLimitMs = ms(*n.TurnLimit);
  options.Seed = settings.Seed;
  options.Limits.PerAddress = n.MaxPerAddress;
  options.Limits.Pending = n.MaxPending;
  options.Limits.HelloTimeoutMs = ms(n.HelloTimeout);
  options.Limits.SilenceMs = ms(n.Silence);
  options.Web = WebFrom(settings);
  return RunServe(options, std::cout, std::cerr);
}

// Who this player is at a table: the name given, else the login name.
std::string PlayerName(const quindora::Settings& settings) {
  if (!settings.Net.Name.empty()) return settings.Net.Name;
  const char* user = std::getenv("USER");
  return user != nullptr ? user : "";
}

// A seat at a table over the network that the computer plays, without a window.
int JoinAsBot(const quindora::Settings& settings) {
  using namespace quindora::net;
  const auto& n = settings.Net;
  JoinOptions options;
  options.Host = n.Address;
  options.Port = n.Port;
  options.Code = n.Code;
  options.Name = PlayerName(settings);
  options.Seat = n.Seat.value_or(-1);
  if (n.LevelGiven) options.Level = settings.Level;
  options.RejoinMs = static_cast<std::uint64_t>(n.Rejoin * 1000);
  return RunBot(options, std::cout, std::cerr);
}

// A network table as the game window plays it: joined at another machine's table, or hosted by this
// window (the table in this process, this player at seat 0 over loopback), from the command line or the
// options window alike.
quindora::net::WindowSeatOptions WindowSeatFrom(const quindora::Settings& settings) {
  using namespace quindora::net;
  const auto& n = settings.Net;
  WindowSeatOptions options;
  options.Join.Host = n.Address;
  options.Join.Port = n.Port;
  options.Join.Code = n.Code;
  options.Join.Name = PlayerName(settings);
  options.Join.Seat = n.Seat.value_or(-1);
  options.Join.RejoinMs = static_cast<std::uint64_t>(n.Rejoin * 1000);
  options.Mirror.DeckName = settings.DeckName;
  options.Mirror.Resolution = settings.Resolution;
  options.Mirror.Slow = settings.SlowAnimation;
  options.RejoinFolder = RejoinFolder();
  if (n.Role == quindora::NetRole::Host) {
    ServeOptions serve;
    serve.Bind = n.Bind;
    serve.Port = n.Port;
    serve.Codes = {n.Code.empty() ? RandomCode() : n.Code};
    serve.Table.AcesMode = settings.AcesMode;
    serve.Table.TableLevel = settings.Level;
    serve.Table.Hosted = true;
    serve.Table.RejoinMs = options.Join.RejoinMs;
    if (n.TurnLimit) serve.Table.TurnLimitMs = static_cast<std::uint64_t>(*n.TurnLimit * 1000);
    serve.Seed = settings.Seed;
    serve.Web = WebFrom(settings);
    options.Host = serve;
    options.Join.Seat = 0;  // the host plays seat 0
  }
  return options;
}

// A hosting window makes its table known on the local network (DNS-SD), so that the others' join forms list
// it; without an Avahi daemon a line says so and the address and code work all the same. The table is
// announced while the returned object lives.
std::unique_ptr<quindora::LanAnnouncer> AnnounceHostedTable(const quindora::Settings& settings,
                                                                 const quindora::net::WindowSeat& seat) {
  quindora::LanAnnouncement announcement;
  announcement.PlayerName = PlayerName(settings);
  announcement.Port = seat.HostPort();
  announcement.ProtocolVersion = quindora::net::kProtocolVersion;
  announcement.FreeSeats = 3;  // the host sits at seat 0
  std::string notice;
  auto announcer = quindora::StartLanAnnouncer(announcement, notice);
  if (!announcer) std::cerr << "quindora: " << notice << '\n';
  return announcer;
}

// A start that cannot go on before the game opens: the message goes to standard error and, unless the
// run is unattended (--frames), into a message box too, since a game started from the desktop's menu has
// no terminal to show standard error. Returns the exit status.
int CannotStart(const quindora::Settings& settings, const std::string& error) {
  quindora::modVBDX::Platform platform;
  platform.ErrorBoxes = !settings.Frames.has_value();
  return platform.ShutDown("quindora: " + error);
}

// The game at a network table, hosted or joined. From the command line a table that cannot be had ends
// the game with the reason; from the options window (ShowOptions) it ends as NotSeated with the reason, for
// the window to show.
quindora::GameEnd PlayAtTable(const quindora::Settings& settings, const std::filesystem::path& pack,
                              const std::filesystem::path& base) {
  using namespace quindora;
  const bool goesBack = settings.ShowOptions;
  net::WindowSeat seat(WindowSeatFrom(settings), std::cerr);
  std::string error;
  // A hosting window takes its own seat over loopback at once, before its address is told: nobody else
  // can sit in seat 0 first. A join goes on in the game's window, which says where it connects.
  const bool hosting = settings.Net.Role == NetRole::Host;
  if (!(hosting ? seat.Open(error) : seat.Begin(error))) {
    if (!goesBack) return GameEnd{CannotStart(settings, error), std::nullopt};
    std::cerr << "quindora: " << error << '\n';
    return GameEnd{0, error};
  }
  std::unique_ptr<LanAnnouncer> announced;
  if (hosting) {
    const std::string where = settings.Net.Bind.empty() ? net::MachineName() : settings.Net.Bind;
    std::cout << "quindora: table at " << where << ':' << seat.HostPort() << ", code " << seat.HostCode()
              << std::endl;
    if (seat.HostWebPort() > 0) {
      std::cout << "quindora: browser link: " << seat.BrowserLinkText() << std::endl;
    }
    announced = AnnounceHostedTable(settings, seat);
    // The local network hears how many seats are free as people sit down and leave.
    if (announced) seat.OnFreeSeats([&announced](int free) { announced->SetFreeSeats(free); });
  }
  return RunGame(settings, pack, base, &seat, goesBack);
}

// The game window's large blocks (a picture resampled for a large screen when it is first shown, and the
// bands it is made through) each get memory of their own, given back when they go. glibc would otherwise
// raise this threshold once the first large block is freed, and later ones would stay in a heap that
// only grows: about 7 MiB more at 3840 x 2160 by the end of a hand.
void GiveLargeBlocksBack() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quindora;
  // The language first: --help and the command line's own errors are read in it too.
  const auto programFolder = ProgramFolder(argc > 0 ? argv[0] : "");
  StartLanguage(FindLocaleFolderFrom(programFolder).value_or(std::filesystem::path()));
  const CommandLine parsed = ParseCommandLine(argc, argv);
  if (auto status = EarlyExit(parsed, std::cout, std::cerr)) return *status;
  Settings settings = parsed.Chosen;
  if (settings.Simulate) return Simulate(settings);
  if (settings.Net.Role == NetRole::Serve) return Serve(settings);
  if (settings.Net.Role == NetRole::Join && settings.Net.Bot) return JoinAsBot(settings);
  GiveLargeBlocksBack();
  // A message box in a language beyond ASCII is drawn by GTK, from the options window's module: the
  // system's box could not draw its letters on many desktops.
  modVBDX::SetRichMessageBox(
      [programFolder](bool error, const std::string& text, const std::string& button, unsigned long parent) {
        return ShowMessageBoxFromModule(programFolder, error, text, button, parent);
      });
  // A table to host or join starts the game at once, as --no-options does.
  if (settings.Net.Role == NetRole::Host || settings.Net.Role == NetRole::Join) settings.ShowOptions = false;

  // Nothing can be played without the pack: said before the options window, not after it.
  // Where the program lies was found once, above: without it, neither a pack nor the options module is taken from
  // whatever folder happens to be current.
  const PackSearch pack = FindPackFrom(programFolder, settings.PackPath);
  if (!pack.Path) return CannotStart(settings, pack.Error);
  const auto base = DefaultResourceBase();
  if (!base) {
    return CannotStart(
        settings, _("cannot find a folder for the unpacked pictures and sounds: set HOME or XDG_CACHE_HOME"));
  }

  // Without any display the game cannot be seen: said at once, before anything is unpacked. (The
  // options window says the same when it cannot open.)
  if (!settings.ShowOptions) {
    if (auto missing = quindora::modVBDX::MissingDisplay(N_("the game's window"))) {
      std::cerr << "quindora: " << *missing << '\n';
      return 1;
    }
  }

  // The options window, the game, and again the window while a join from it fails: its fields as they
  // were typed and the reason beside them. GTK and SDL take turns: each has given the display back
  // before the other opens it.
  DeckPreviews previews;
  if (settings.ShowOptions) {
    qvtPAK previewPack;
    if (previewPack.OpenQ2Pak(*pack.Path).ok()) previews = LoadDeckPreviews(previewPack);
  }
  std::optional<OptionsWindowAgain> again;
  for (;;) {
    if (settings.ShowOptions) {
      const OptionsWindowResult chosen =
          ShowOptionsWindowFromModule(programFolder, settings, previews, again ? &*again : nullptr);
      switch (chosen.How) {
        case OptionsWindowResult::Ending::Quit:
          return 0;
        case OptionsWindowResult::Ending::NoDisplay:
          std::cerr << "quindora: " << chosen.Error << '\n';
          return 1;
        case OptionsWindowResult::Ending::NoModule:
          return CannotStart(settings, chosen.Error);
        case OptionsWindowResult::Ending::Play:
          settings = chosen.Chosen;
          again = OptionsWindowAgain{chosen.Form, ""};
          break;
      }
    }
    ApplyResolution(settings);
    if (settings.Net.Role != NetRole::Host && settings.Net.Role != NetRole::Join) {
      return RunGame(settings, *pack.Path, *base).Status;
    }
    const GameEnd end = PlayAtTable(settings, *pack.Path, *base);
    if (!end.NotSeated || !again) return end.Status;
    again->Reason = modVBDX::Sentence(*end.NotSeated);
  }
}
