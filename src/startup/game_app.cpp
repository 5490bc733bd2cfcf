// The running game: the start-up in its order, the outer loop with one frame per pass and one
// reader of events, and the orderly way out.
#include "startup/game_app.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "game/frame_logic.h"
#include "game/game_main.h"
#include "game/seat0_players.h"
#include "game/strong_ai.h"
#include "i18n/i18n.h"
#include "net/window_seat.h"
#include "platform/platform.h"
#include "render/seat_lines.h"
#include "resources/assets.h"
#include "resources/larger_art.h"
#include "resources/unpack.h"
#include "rules/card_module.h"
#include "rules/table_layout.h"
#include "startup/game_services.h"
#include "startup/game_start.h"
#include "startup/rest_timing.h"
#include "startup/scene_fingerprint.h"
#include "startup/table_frames.h"

namespace quindora {
namespace {

// How long the demonstration leaves the score page up before it deals the next hand.
constexpr std::uint64_t kDemoScorePageMs = 4000;

class GameApp {
 public:
  GameApp(const Settings& settings, std::filesystem::path resourceBase, net::WindowSeat* seat, bool joinGoesBack)
      : settings_(settings),
        seat_(seat),
        joinGoesBack_(joinGoesBack),
        base_(std::move(resourceBase)),
        services_(RunSeed(settings), platform_, assets_),
        frames_(platform_, assets_) {
    platform_.ErrorBoxes = !settings.Frames.has_value();  // unattended runs report on stderr only
  }

  int Run(const std::filesystem::path& packPath);
  // Set when the game ended with a join that did not seat this player and goes back to the options window.
  const std::optional<std::string>& NotSeated() const { return notSeated_; }

 private:
  int MainLoop();
  // How a pass ended: go on (after a rest of `restMs`, when it has one), the player asked to leave,
  // or a platform failure (in failure_).
  struct PassEnd {
    enum class How { Continue, Exit, Failed } how = How::Continue;
    std::optional<int> restMs;  // none: the next pass comes at once
  };
  // One pass of input, logic and drawing.
  PassEnd Frame();
  // A pass at a network table: the local picture of the table takes the input, then is drawn with the
  // table's lines.
  PassEnd TableFrame(const GameMain::InputSnapshot& snapshot);
  // The network step of every pass, minimised or not: the hosted table's round and the link's messages.
  // Returns the text to close with when the table ended or was lost.
  std::optional<PassEnd> NetworkStep();
  // The snapshot of this pass's input; the demonstration's seat 0 acts on it.
  GameMain::InputSnapshot TakeInput();
  // The keys' requests to the platform: full screen, sound.
  void CarryOutRequests(GameMain::FrameRequest requests);
  // When the output's size changed (at start, full screen, a resized window): the back buffer takes the
  // new layout and every picture is resampled for its scale, from the larger pack's drawings on a large
  // output.
  std::optional<modVBDX::Fault> FitToWindow();
  // Rests within what must not wait: the demonstration's moves, an unattended run, a sound's end.
  void Rest(int timeoutMs);
  int ExitGame();
  int Fail(const std::string& message);
  // A join that never seated this player, from the options window: the window closes without a word.
  int BackToOptions(std::string why);

  Settings settings_;
  net::WindowSeat* seat_ = nullptr;  // at a network table; none: the game of this window alone
  bool joinGoesBack_ = false;
  std::optional<std::string> notSeated_;
  std::filesystem::path base_;
  // Keeps a second game that starts now from unpacking or removing the set this one is loading.
  ResourceSession resourceSession_;
  modVBDX::Platform platform_;
  Assets assets_;
  Game game_;
  GameServices services_;
  TableFrames frames_;
  GameMain::ComputerSeat0 demoSeat0_;
  std::uint64_t scorePageSince_ = 0;
  long framesRun_ = 0;
  std::string failure_;
  std::filesystem::path packPath_;
  bool largerArtTried_ = false;
  // The felt's larger drawing, read ahead while the game unpacks and opens its window in full screen.
  LargerFeltAhead feltAhead_;
};

int GameApp::Fail(const std::string& message) {
  // A set that failed to load is not trusted again: the next start unpacks afresh.
  (void)RemoveResourceFolders(base_, /*ForceCleanup=*/true);
  resourceSession_.End();  // before the message box, which may wait long for the user
  return platform_.ShutDown(message);
}

int GameApp::Run(const std::filesystem::path& packPath) {
  packPath_ = packPath;
  // Full screen is nearly always larger than the table: the first frame will show the larger felt, so its
  // decoding starts now, beside the unpacking, on the second core.
  if (settings_.FullScreen) {
    std::error_code ignored;
    if (const auto larger = LargerPackPath(packPath_); std::filesystem::exists(larger, ignored)) {
      feltAhead_ = ReadLargerFeltAhead(larger);
    }
  }
  Card_Module::InitTargetScore(game_);
  game_.AcesMode = settings_.AcesMode;
  game_.Aids.Guides = settings_.Guides;
  game_.Aids.SoundOff = settings_.Mute;  // what the guides say of the sound, from the start
  // Every computer seat plays at the chosen level; in the demonstration seat 0 too, for its side.
  game_.SideLevel = {settings_.Level, settings_.Level};
  game_.SeatIsPerson[0] = !settings_.Demo;  // what the expert knows of seat 0: a person picks its cards
  game_.AiSeed = VELMO_AI::AiSeedForRun(services_.Seed);
  ComputeTableLayout(game_.Layout, settings_.DeckName, settings_.Resolution, settings_.SlowAnimation);

  // The files first (unpacking the pack, decoding the pictures), then the display, input and sound.
  // Failures are reported in the order of the steps: the pack, then the devices, sounds and pictures.
  PreparedFiles prepared = PrepareFiles(packPath, base_, settings_.DeckName);
  resourceSession_ = std::move(prepared.session);
  base_ = resourceSession_.Base();  // where this game's set lies: loaded from and removed there only
  for (const std::string& warning : prepared.unpacked.warnings) std::cerr << "quindora: " << warning << '\n';
  if (!prepared.unpacked.ok()) {
    resourceSession_.End();
    return platform_.ShutDown("quindora: " + prepared.unpacked.error);
  }
  if (auto fault = OpenDevices(platform_, settings_)) return Fail(fault->Message);
  if (auto fault = GameInit(platform_, prepared, base_, assets_, game_, services_, resourceSession_,
                            /*dealFirstHand=*/seat_ == nullptr)) {
    return Fail(fault->Message);
  }
  if (seat_ != nullptr) {
    Game& table = seat_->LocalGame();
    table.Aids = game_.Aids;
    table.AiSeed = game_.AiSeed;
    platform_.display.SetWakeSockets(seat_->Sockets());
  }
  return MainLoop();
}

int GameApp::MainLoop() {
  modVBDX::Display& display = platform_.display;
  for (;;) {
    // The one place events are read: window events here, presses noted by the input as SDL queued
    // them. Nothing read here can be left for a rest to sleep on.
    display.ProcessEvents();
    if (display.QuitRequested()) return ExitGame();
    if (seat_ != nullptr) {
      if (auto end = NetworkStep()) {
        if (const auto over = seat_->Over(); over && over->BeforeSeated && joinGoesBack_) {
          return BackToOptions(over->Text);
        }
        if (end->how == PassEnd::How::Failed) return Fail(failure_);
        return ExitGame();
      }
    }
    platform_.audio.PauseWhenSilent();
    if (auto fault = FitToWindow()) return Fail(fault->Message);
    display.CheckWindowState();
    if (display.Minimized()) {
      Rest(kUntilInput);
      continue;
    }
    const PassEnd pass = Frame();
    if (pass.how == PassEnd::How::Exit) {
      // Escape while connecting gives up the join: back to the form it came from.
      if (seat_ != nullptr && seat_->Joining() && joinGoesBack_) return BackToOptions("");
      return ExitGame();
    }
    if (pass.how == PassEnd::How::Failed) return Fail(failure_);
    ++framesRun_;
    if (settings_.Frames && framesRun_ >= *settings_.Frames) {
      if (!settings_.ScreenshotFile.empty()) {
        if (auto fault = display.SaveScreenshot(settings_.ScreenshotFile)) return Fail(fault->Message);
      }
      return ExitGame();
    }
    if (pass.restMs) Rest(*pass.restMs);
  }
}

GameMain::InputSnapshot GameApp::TakeInput() {
  modVBDX::Input& input = platform_.input;
  input.PollKeyboard();
  input.PollMouse(platform_.display);
  const modVBDX::Presses presses = input.TakePresses();

  GameMain::InputSnapshot snapshot;
  snapshot.MouseX = input.MouseX;
  snapshot.MouseY = input.MouseY;
  for (int b = 0; b < 4; ++b) snapshot.MouseButton[b] = input.MouseButton(b);
  for (int k = 0; k < 256; ++k) snapshot.KeyDown[k] = input.KeyState[k] != 0;
  snapshot.ButtonPressed = presses.Buttons;
  snapshot.KeyPressed = presses.Keys;
  // At a network table the computer plays this seat through the same input as a person would; the lobby
  // is not its to end (only the host's Enter or click starts the table).
  if (settings_.Demo && (seat_ == nullptr || seat_->HandShown())) {
    Game& g = seat_ != nullptr ? seat_->LocalGame() : game_;
    demoSeat0_.Act(g, snapshot);
    // The demonstration reads the score page for a while, then deals the next hand itself.
    if (g.GameState == GameMain::Phase::EndOfMatch) {
      if (scorePageSince_ == 0) scorePageSince_ = services_.TickCount();
      if (services_.TickCount() - scorePageSince_ >= kDemoScorePageMs) {
        snapshot.MouseButton[GameMain::kLeftButton] = true;
        snapshot.ButtonPressed[GameMain::kLeftButton] = true;
        scorePageSince_ = 0;
      }
    }
  }
  return snapshot;
}

GameApp::PassEnd GameApp::Frame() {
  modVBDX::Display& display = platform_.display;
  const GameMain::InputSnapshot snapshot = TakeInput();
  if (seat_ != nullptr) return TableFrame(snapshot);
  const GameMain::FrameRequest requests = GameMain::FrameInput(game_, services_, snapshot);
  if (requests == GameMain::FrameRequest::Exit) return PassEnd{PassEnd::How::Exit, std::nullopt};
  CarryOutRequests(requests);
  const bool standing = game_.Paused || game_.Aids.HelpShown;
  if (standing != display.Paused()) display.TogglePause();
  if (!GameMain::FrameLogic(game_, services_)) {
    // Paused: nothing is computed or drawn until P is pressed again, but for what the new keys show.
    frames_.DrawStanding(game_);
    return PassEnd{PassEnd::How::Continue, kUntilInput};
  }
  if (auto fault = ReloadGraphics(display, assets_)) {
    failure_ = fault->Message;
    return PassEnd{PassEnd::How::Failed, std::nullopt};
  }

  const std::string clock = ClockNow();
  const modVBDX::Input& input = platform_.input;
  const std::uint64_t fingerprint = SceneFingerprint(game_, clock, input.MouseX, input.MouseY);
  if (frames_.Shows(fingerprint) && game_.PickedSlot < 0) {
    // Nothing on screen would change: keep the frame that is shown and wait for input or time.
    return PassEnd{PassEnd::How::Continue,
                   TableRestMs(game_, services_.TickCount(), MillisecondsToNextMinute())};
  }
  assets_.FontHandParker.X = static_cast<float>(input.MouseX);
  assets_.FontHandParker.Y = static_cast<float>(input.MouseY);
  frames_.Compose(game_, clock);
  GameMain::LaunchPicked(game_, services_);
  // What was drawn; a launch just made shows in the next frame.
  frames_.PresentWithPointer(fingerprint);
  const float fps = display.FrameRate();
  if (settings_.ShowFps) {
    display.SetCaption(Printf(_("   %d   %d    Frames per Second =%.1f"), input.MouseX, input.MouseY,
                              static_cast<double>(fps)));
  }
  return PassEnd{};
}

std::optional<GameApp::PassEnd> GameApp::NetworkStep() {
  seat_->Pump(services_.TickCount());
  // A reconnection opens a new socket: the rests wake on the current ones.
  platform_.display.SetWakeSockets(seat_->Sockets());
  const auto over = seat_->Over();
  if (!over) return std::nullopt;
  if (over->Failed) {
    failure_ = "quindora: " + over->Text;
    return PassEnd{PassEnd::How::Failed, std::nullopt};
  }
  // The table ended as tables do (its host left, its matches were played): said, then an orderly end.
  modVBDX::ShowMessageBox(platform_, "quindora: " + over->Text);
  return PassEnd{PassEnd::How::Exit, std::nullopt};
}

GameApp::PassEnd GameApp::TableFrame(const GameMain::InputSnapshot& snapshot) {
  modVBDX::Display& display = platform_.display;
  GameMain::InputSnapshot input = snapshot;
  const std::uint64_t now = services_.TickCount();
  const GameMain::FrameRequest requests = seat_->Frame(services_, input, now);
  if (requests == GameMain::FrameRequest::Exit) return PassEnd{PassEnd::How::Exit, std::nullopt};
  CarryOutRequests(requests);
  const Game& g = seat_->Shown();
  const TableLines lines = seat_->Lines(now);
  const bool standing = g.Paused || g.Aids.HelpShown;
  if (standing != display.Paused()) display.TogglePause();
  if (standing) {
    frames_.DrawStanding(g, &lines);
    return PassEnd{PassEnd::How::Continue, kUntilInput};
  }
  if (auto fault = ReloadGraphics(display, assets_)) {
    failure_ = fault->Message;
    return PassEnd{PassEnd::How::Failed, std::nullopt};
  }
  const std::string clock = ClockNow();
  const modVBDX::Input& pointer = platform_.input;
  const std::uint64_t fingerprint =
      SceneFingerprint(g, clock, pointer.MouseX, pointer.MouseY) ^ TableLinesFingerprint(lines);
  if (frames_.Shows(fingerprint)) {
    return PassEnd{PassEnd::How::Continue, TableRestMs(g, services_.TickCount(), MillisecondsToNextMinute())};
  }
  assets_.FontHandParker.X = static_cast<float>(pointer.MouseX);
  assets_.FontHandParker.Y = static_cast<float>(pointer.MouseY);
  // The picked card was launched within the local picture's frame already: it shows in this one.
  frames_.Compose(g, clock, &lines);
  frames_.PresentWithPointer(fingerprint);
  return PassEnd{};
}

void GameApp::CarryOutRequests(GameMain::FrameRequest requests) {
  using GameMain::FrameRequest;
  if (GameMain::Has(requests, FrameRequest::ToggleFullScreen)) {
    platform_.display.ToggleFullScreen();
    frames_.WindowChanged();
  }
  if (GameMain::Has(requests, FrameRequest::ToggleSound)) platform_.audio.SetMuted(!platform_.audio.Muted());
}

std::optional<modVBDX::Fault> GameApp::FitToWindow() {
  modVBDX::Display& display = platform_.display;
  if (!display.FitOutputToWindow()) return std::nullopt;
  const double scale = display.Back().Layout().Scale;
  if (scale > 1.0 && !largerArtTried_) {
    // Read only when a large output needs it: a window of the table's own size never does.
    largerArtTried_ = true;
    const std::filesystem::path larger = LargerPackPath(packPath_);
    std::error_code ignored;
    if (std::filesystem::exists(larger, ignored)) {
      if (auto problem = LoadLargerArt(assets_, larger, settings_.DeckName, feltAhead_)) {
        std::cerr << "quindora: " << Printf(_("the described pictures are stretched instead: %s"), problem->c_str())
                  << '\n';
      }
    }
  }
  if (auto fault = ScaleGraphics(assets_, scale)) return fault;
  frames_.LayoutChanged();
  return std::nullopt;
}

void GameApp::Rest(int timeoutMs) {
  RestBounds bounds{settings_.Demo, settings_.Frames.has_value(), platform_.audio.AnyPlaying()};
  if (seat_ != nullptr) bounds.NetworkMs = seat_->RestBoundMs();
  bounds.SoundCloseMs = platform_.audio.MsUntilClose();
  (void)platform_.Rest(RestLimit(timeoutMs, bounds));
}

int GameApp::BackToOptions(std::string why) {
  if (!why.empty()) std::cerr << "quindora: " << why << '\n';
  notSeated_ = std::move(why);
  seat_->Leave();
  assets_ = Assets{};
  const int status = platform_.ShutDown("");
  // The options window comes back in this process: the sound device is not left open behind it.
  platform_.audio.Close();
  return status;
}

int GameApp::ExitGame() {
  if (seat_ != nullptr) seat_->Leave();
  assets_ = Assets{};  // pictures, fonts and sounds go before the platform
  return platform_.ShutDown("");
}

}  // namespace

GameEnd RunGame(const Settings& settings, const std::filesystem::path& packPath,
                const std::filesystem::path& resourceBase, net::WindowSeat* seat, bool joinGoesBack) {
  GameApp app(settings, resourceBase, seat, joinGoesBack);
  GameEnd end;
  end.Status = app.Run(packPath);
  end.NotSeated = app.NotSeated();
  return end;
}

}  // namespace quindora
