// The server's and the network bot's command loops.
#include "net/net_commands.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include "game/frame_logic.h"
#include "game/game_main.h"
#include "game/simulator.h"
#include "i18n/i18n.h"
#include "net/table_mirror.h"

namespace quindora::net {
namespace {

// Written only by the signal handler and read by RunServe's loop; volatile sig_atomic_t is the
// type a handler may write to.
volatile std::sig_atomic_t g_stop = 0;

void AskToStop(int) { g_stop = 1; }

// Each frame the bot runs moves its virtual clock on by this many milliseconds.
constexpr std::uint64_t kFrameMillis = 16;


std::uint64_t MillisSince(std::chrono::steady_clock::time_point t) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count());
}

}  // namespace

std::string MachineName() {
  char name[256] = {};
  // The buffer is zeroed and gethostname is given one byte less, so a truncated name still ends in
  // a terminator. A failure or an empty name gives "localhost".
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

std::string BrowserLink(const std::string& where, int webPort, const std::string& publicUrl, const std::string& code) {
  if (!publicUrl.empty()) {
    std::string url = publicUrl;
    const bool hasPath = url.find('/', url.find("//") + 2) != std::string::npos;
    if (!hasPath) url += '/';
    return url + (url.find('?') == std::string::npos ? "?code=" : "&code=") + code;
  }
  const std::string host = where.find(':') != std::string::npos ? "[" + where + "]" : where;
  return "http://" + host + ":" + std::to_string(webPort) + "/?code=" + code;
}

int RunServe(const ServeOptions& options, std::ostream& out, std::ostream& err) {
  const auto started = std::chrono::steady_clock::now();
  TableHost host(options, out, err);
  std::string error;
  if (!host.Open(error)) {
    err << "quindora: " << error << '\n';
    return 1;
  }
  // With LogPlays, `out` carries the plays' JSON lines, so the table lines go to `err` to keep
  // that stream readable.
  std::ostream& lines = options.Table.LogPlays ? err : out;
  const std::string where = options.Bind.empty() ? MachineName() : options.Bind;
  for (int i = 0; i < host.TableCount(); ++i) {
    lines << "quindora: table " << i + 1 << " at " << where << ':' << host.Port() << ", code "
          << host.TableAt(i).Code() << '\n';
    // On a line of its own, after the one whose form scripts read.
    if (host.WebPort() > 0) {
      lines << "quindora: browser link: "
            << BrowserLink(where, host.WebPort(), options.Web ? options.Web->PublicUrl : "", host.TableAt(i).Code())
            << '\n';
    }
  }
  lines.flush();
  // Cleared before the handlers are installed, so a stop left over from an earlier run does not
  // end this one at once.
  g_stop = 0;
  std::signal(SIGINT, AskToStop);
  std::signal(SIGTERM, AskToStop);
  // When StopAfterMatches is 0, only a signal ends the loop.
  const bool stopping = options.Table.StopAfterMatches > 0;
  while (!g_stop && !(stopping && host.AllFinished())) {
    // IdleWaitMs is 0 while any table can run, so a busy server never sleeps here.
    host.Service(host.IdleWaitMs());
    out.flush();
  }
  host.Shutdown(g_stop ? EndReason::ServerStopped : EndReason::MatchesPlayed,
                g_stop ? "the server stopped" : "the table has played its matches");
  if (options.Table.LogPlays) {
    // The record ends as a simulation's does: with the tally of every table together.
    RunTally tally;
    std::uint64_t frames = 0;
    for (int i = 0; i < host.TableCount(); ++i) {
      tally.Add(host.TableAt(i).Tally());
      frames += host.TableAt(i).FramesRun();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    WriteSummary(out, tally, frames, seconds, options.Table.TableLevel, options.Table.TableLevel);
  }
  out.flush();
  return 0;
}

int RunBot(const JoinOptions& options, std::ostream& out, std::ostream& err) {
  MirrorOptions mo;
  mo.Bot = true;
  mo.BotLevel = options.Level;
  TableMirror mirror(mo);
  SimServices services(std::random_device{}(), err);
  ClientLink link;
  std::string error;
  if (!link.Connect(options.Host, options.Port, options.ConnectTimeoutMs, error)) {
    err << "quindora: " << error << '\n';
    return 1;
  }
  Hello hello;
  hello.Code = options.Code;
  hello.Name = options.Name;
  hello.Seat = options.Seat;
  link.Send(hello);
  bool welcomed = false;

  const auto report = [&] {
    out << "{\"type\":\"bot\",\"seat\":" << mirror.Seat() << ",\"checked\":" << mirror.Checked()
        << ",\"desyncs\":" << mirror.Desyncs() << ",\"matches\":" << mirror.MatchesSeen() << "}\n";
    out.flush();
  };

  for (;;) {
    // Waits a little only while the mirror is blocked on the table; otherwise it polls without
    // waiting, so the frames keep running.
    ClientLink::Event ev = link.Poll(mirror.Blocked() ? 5 : 0);
    // At most 10000 events a round, so a flood of messages cannot keep the frames from running;
    // each pass ends by polling again without waiting.
    for (int n = 0; ev.What != ClientLink::Event::None && n < 10000; ++n) {
      if (ev.What == ClientLink::Event::Closed) {
        if (!welcomed) {
          err << "quindora: " << _("the table closed the connection before seating this player") << '\n';
          return 1;
        }
        // A cut: back with the token for as long as the table keeps the seat.
        const auto since = std::chrono::steady_clock::now();
        bool back = false;
        // Each try may take up to 1000 ms plus a 200 ms pause, until RejoinMs has passed since the
        // cut.
        while (!back && MillisSince(since) < options.RejoinMs) {
          back = link.Connect(options.Host, options.Port, 1000, error);
          if (!back) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        if (!back) {
          err << "quindora: " << _("lost the table and could not get back to it") << '\n';
          report();
          return 1;
        }
        hello.Rejoin = mirror.RejoinToken();
        // A seat held comes back by its token; a watcher holds none and asks as it first did.
        const bool held = std::any_of(hello.Rejoin.begin(), hello.Rejoin.end(), [](std::uint8_t b) { return b != 0; });
        hello.Seat = held ? mirror.Seat() : options.Seat;
        // The mirror is cleared before the new HELLO, so its state is rebuilt from the table's
        // fresh welcome. With `welcomed` false again, a close before that welcome ends the bot.
        mirror.Reset();
        link.Send(hello);
        welcomed = false;
        // Leaves the event loop: the closed event belonged to the old connection, and the next
        // round polls the new one.
        break;
      }
      const Decoded d = Decode(ev.Bytes);
      if (!d.Msg) {
        err << "quindora: " << Printf(_("the table sent a message this game cannot read (%s)"), d.Error.c_str())
            << '\n';
        return 1;
      }
      if (const auto* r = std::get_if<Refused>(&*d.Msg)) {
        // The table's own words (English) follow this game's.
        err << "quindora: " << Printf(_("the table refused: %s"), r->Text.c_str()) << '\n';
        report();
        return 1;
      }
      // Marked before the mirror takes the message, so any later close goes down the rejoin path
      // instead of failing.
      if (std::holds_alternative<Welcome>(*d.Msg)) welcomed = true;
      mirror.Receive(*d.Msg);
      if (mirror.Ended()) {
        if (!mirror.EndText().empty()) err << "quindora: " << mirror.EndText() << '\n';
        link.Close(200);
        report();
        return 0;
      }
      ev = link.Poll(0);
    }
    // Runs up to 5000 frames a round, as long as the mirror is not waiting on the table, and jumps
    // the clock 16 ms each time, so the bot plays as fast as the table lets it, not in real time.
    for (int frames = 0; frames < 5000 && !mirror.Blocked(); ++frames) {
      GameMain::InputSnapshot input;
      Game& g = mirror.LocalGame();
      mirror.Frame(services, input);
      services.now += kFrameMillis;
      JumpVirtualClock(g, services.now, kFrameMillis);
    }
    // What those frames produced is sent once, after the frames, before the next poll.
    for (const Message& m : mirror.TakeOutgoing()) link.Send(m);
  }
}

}  // namespace quindora::net
