// The running game: start-up after the options window (unpack, open, load, deal), the outer loop with
// one frame per pass, and the orderly way out.
#include "startup/game_app.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <random>
#include <string>

#include "game/frame_logic.h"
#include "game/game_main.h"
#include "game/seat0_players.h"
#include "game/strong_ai.h"
#include "platform/platform.h"
#include "render/table_renderer.h"
#include "resources/assets.h"
#include "resources/jpeg_to_bmp.h"
#include "resources/unpack.h"
#include "rules/card_module.h"
#include "rules/table_layout.h"
#include "startup/scene_fingerprint.h"

namespace quindora {
namespace {

using modVBDX::Fault;

// How long the demonstration leaves the score page up before it deals the next hand.
constexpr std::uint64_t kDemoScorePageMs = 4000;
// Waits of the outer loop when nothing on the table changed. Input ends any of them at once.
constexpr int kUntilInput = -1;
// The game moves on by itself although nothing showed: the next pass after about a frame.
constexpr int kFrameMs = 16;
// The demonstration makes its own moves: it looks again this often.
constexpr int kDemoLookMs = 20;
// An unattended run (--frames) keeps counting passes at rest, so that it always ends.
constexpr int kUnattendedPassMs = 250;
// While an effect plays the loop looks this often (about one sound buffer) whether it has ended,
// to put the audio device to sleep.
constexpr int kSoundCheckMs = 50;
// Woken just after the table clock's minute turns over, never just before it.
constexpr int kClockMarginMs = 5;

std::uint64_t SteadyMilliseconds() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// Time, randomness, sound and message boxes for the game logic, backed by the platform.
class GameServices final : public Services {
 public:
  GameServices(std::uint64_t seed, modVBDX::Platform& platform, const Assets& assets)
      : Seed(seed), engine_(seed), platform_(platform), assets_(assets) {}

  const std::uint64_t Seed;  // of this run

  std::uint64_t TickCount() override { return SteadyMilliseconds(); }
  // 53 random bits scaled into [0, 1): never 1, whatever the generator gives.
  double Rnd() override { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
  void PlaySound(Sound sound, bool looping) override {
    platform_.audio.PlaySound(assets_.SoundOf(sound), looping);
  }
  void MessageBox(const std::string& text) override { modVBDX::ShowMessageBox(platform_, text); }

 private:
  std::mt19937_64 engine_;
  modVBDX::Platform& platform_;
  const Assets& assets_;
};

// The seed of a run: the one asked for, else the time of day.
std::uint64_t RunSeed(const Settings& settings) {
  if (settings.Seed) return *settings.Seed;
  return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

// The table clock's text for the local time of day now.
std::string ClockNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return ClockText(local.tm_hour, local.tm_min);
}

// Milliseconds until the local time of day reaches its next whole minute, when the table clock's
// text changes.
int MillisecondsToNextMinute() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto intoSecond = std::chrono::duration_cast<std::chrono::milliseconds>(
      now - std::chrono::system_clock::from_time_t(seconds));
  const int left = (60 - std::min(local.tm_sec, 59)) * 1000 - static_cast<int>(intoSecond.count());
  return std::max(left, 1) + kClockMarginMs;
}

// Whether the game stands still until the player acts: nothing in flight, and the user's turn to pick
// a hand card, the user's capture choice, or the score page. In any other state it moves on by itself.
bool WaitsForThePlayer(const Game& g) {
  if (g.GameState == GameMain::Phase::EndOfMatch) return true;
  if (g.CurrentSeat != 0 || GameMain::AnyCardMoving(g)) return false;
  if (g.GameState == GameMain::Phase::NormalPlay) return g.HumanAwaited && !g.ClickTaken;
  return GameMain::IsUserChoicePhase(g.GameState) && !g.CaptureReady;
}

// What the start-up makes ready before it opens the display: the unpacked set (and the lock that keeps
// another game from removing it) and every picture and font decoded from it.
struct PreparedFiles {
  ResourceSession session;
  UnpackOutcome unpacked;
  Assets assets;  // pictures and fonts; the sounds need the mixer and join them once it is open
  std::optional<Fault> picturesFault;
};

PreparedFiles PrepareFiles(const std::filesystem::path& packPath, const std::filesystem::path& base,
                           const std::string& deckName) {
  PreparedFiles prepared;
  // Another game's loading takes well under a second; past this wait, or when the shared folder cannot
  // be used, this game's set goes into a private folder of its own (the session's Base()).
  prepared.session = ResourceSession::Begin(base, std::chrono::seconds(10));
  prepared.unpacked = prepared.session.Unpack(packPath, ConvertJpegToBmp);
  if (prepared.unpacked.ok()) {
    prepared.picturesFault =
        LoadGraphics(prepared.assets, prepared.session.Base(), deckName, prepared.unpacked.backgroundBmp);
    prepared.unpacked.backgroundBmp = {};  // decoded: its bytes are not needed again
  }
  return prepared;
}

class GameApp {
 public:
  GameApp(const Settings& settings, std::filesystem::path resourceBase)
      : settings_(settings),
        base_(std::move(resourceBase)),
        services_(RunSeed(settings), platform_, assets_) {
    platform_.ErrorBoxes = !settings.Frames.has_value();  // unattended runs report on stderr only
  }

  int Run(const std::filesystem::path& packPath);

 private:
  // The display, input and sound: everything of the start-up that reads no file.
  std::optional<Fault> OpenDevices();
  // The rest of the start-up, once the files are ready: sounds, pictures, the first deal.
  std::optional<Fault> GameInit(PreparedFiles& prepared);
  int MainLoop();
  // How a frame ended: go on, the player asked to leave, or a platform failure (in failure_).
  enum class FrameEnd { Continue, Exit, Failed };
  // One pass of input, logic and drawing.
  FrameEnd Frame();
  void WaitForNextChange();
  void Rest(int timeoutMs);
  int RestLimit(int timeoutMs) const;
  // The keys' requests to the platform: full screen, sound.
  void CarryOutRequests(GameMain::FrameRequest requests);
  // While the game stands still: the guides' pause sign or the page of keys, drawn once.
  void DrawStandingFrame();
  int ExitGame();
  int Fail(const std::string& message);

  Settings settings_;
  std::filesystem::path base_;
  // Keeps a second game that starts now from unpacking or removing the set this one is loading.
  ResourceSession resourceSession_;
  modVBDX::Platform platform_;
  Assets assets_;
  Game game_;
  GameServices services_;
  GameMain::ComputerSeat0 demoSeat0_;
  std::uint64_t scorePageSince_ = 0;
  std::uint64_t shownFingerprint_ = 0;
  bool shownAny_ = false;
  // While the game stands still, changes are shown: the screen holds a still frame of DrawStandingFrame,
  // or the window was just switched to or from full screen.
  bool stillFrameWanted_ = false;
  long framesRun_ = 0;
  std::string failure_;
};

int GameApp::Fail(const std::string& message) {
  // A set that failed to load is not trusted again: the next start unpacks afresh.
  (void)RemoveResourceFolders(base_, /*ForceCleanup=*/true);
  resourceSession_.End();  // before the message box, which may wait long for the user
  return platform_.ShutDown(message);
}

int GameApp::Run(const std::filesystem::path& packPath) {
  Card_Module::InitTargetScore(game_);
  game_.AcesMode = settings_.AcesMode;
  game_.Aids.Guides = settings_.Guides;
  // Every computer seat plays at the chosen level; in the demonstration seat 0 too, for its side.
  game_.SideLevel = {settings_.Level, settings_.Level};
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
    return platform_.ShutDown(prepared.unpacked.error);
  }
  if (auto fault = OpenDevices()) return Fail(fault->Message);
  if (auto fault = GameInit(prepared)) return Fail(fault->Message);
  return MainLoop();
}

std::optional<Fault> GameApp::OpenDevices() {
  modVBDX::Display& display = platform_.display;
  display.SetWindowOffset(23, 0);
  display.InitTrigTables();
  modVBDX::DisplayOptions options;
  options.FullScreen = settings_.FullScreen;
  if (auto fault = display.DirectX(options)) return fault;

  modVBDX::Input& input = platform_.input;
  if (auto fault = input.GiveMeInput()) return fault;
  if (auto fault = input.KeyBoard()) return fault;
  if (auto fault = input.Mouse(display)) return fault;
  platform_.audio.SetMuted(settings_.Mute);
  platform_.audio.InitSound();
  return std::nullopt;
}

std::optional<Fault> GameApp::GameInit(PreparedFiles& prepared) {
  if (auto fault = LoadSounds(platform_.audio, prepared.assets, base_)) return fault;
  if (prepared.picturesFault) return prepared.picturesFault;
  assets_ = std::move(prepared.assets);
  modVBDX::Display& display = platform_.display;
  display.Back().ResetClipRect();
  game_.CardHeight = assets_.CardHeight;

  GameMain::StartHand(game_, services_);

  display.ShowMouseCursor(false);
  modVBDX::BltClipped(assets_.BackgroundSurface, display.Back(), modVBDX::WholeSurface, 0, 0, false);
  // Everything is in memory now; the unpacked files are not needed again.
  if (PakStatus removed = RemoveResourceFolders(base_); !removed.ok()) {
    std::cerr << "quindora: " << removed.error << '\n';
  }
  resourceSession_.End();
  display.ShowWindow();  // right before the first frame, which its first events reach
  return std::nullopt;
}

int GameApp::MainLoop() {
  modVBDX::Display& display = platform_.display;
  for (;;) {
    platform_.audio.PauseWhenSilent();
    display.CheckWindowState(RestLimit(kUntilInput));
    if (!display.Minimized()) {
      switch (Frame()) {
        case FrameEnd::Continue:
          break;
        case FrameEnd::Exit:
          return ExitGame();
        case FrameEnd::Failed:
          return Fail(failure_);
      }
      ++framesRun_;
      if (settings_.Frames && framesRun_ >= *settings_.Frames) {
        if (!settings_.ScreenshotFile.empty()) {
          if (auto fault = display.SaveScreenshot(settings_.ScreenshotFile)) return Fail(fault->Message);
        }
        return ExitGame();
      }
    }
    display.ProcessEvents();
    if (display.QuitRequested()) return ExitGame();
  }
}

GameApp::FrameEnd GameApp::Frame() {
  modVBDX::Display& display = platform_.display;
  modVBDX::Input& input = platform_.input;
  input.PollKeyboard();
  input.PollMouse(display);
  const modVBDX::Presses presses = input.TakePresses();

  GameMain::InputSnapshot snapshot;
  snapshot.MouseX = input.MouseX;
  snapshot.MouseY = input.MouseY;
  for (int b = 0; b < 4; ++b) snapshot.MouseButton[b] = input.MouseButton(b);
  for (int k = 0; k < 256; ++k) snapshot.KeyDown[k] = input.KeyState[k] != 0;
  snapshot.ButtonPressed = presses.Buttons;
  snapshot.KeyPressed = presses.Keys;
  if (settings_.Demo) {
    demoSeat0_.Act(game_, snapshot);
    // The demonstration reads the score page for a while, then deals the next hand itself.
    if (game_.GameState == GameMain::Phase::EndOfMatch) {
      if (scorePageSince_ == 0) scorePageSince_ = services_.TickCount();
      if (services_.TickCount() - scorePageSince_ >= kDemoScorePageMs) {
        snapshot.MouseButton[GameMain::kLeftButton] = true;
        snapshot.ButtonPressed[GameMain::kLeftButton] = true;
        scorePageSince_ = 0;
      }
    }
  }

  const GameMain::FrameRequest requests = GameMain::FrameInput(game_, services_, snapshot);
  if (requests == GameMain::FrameRequest::Exit) return FrameEnd::Exit;
  CarryOutRequests(requests);
  const bool standing = game_.Paused || game_.Aids.HelpShown;
  if (standing != display.Paused()) display.TogglePause();
  if (!GameMain::FrameLogic(game_, services_)) {
    // Paused: nothing is computed or drawn until P is pressed again, but for what the new keys show.
    // A window uncovered meanwhile gets the last frame back, which the back buffer still holds.
    DrawStandingFrame();
    if (display.ShownFrameStale() && shownAny_) display.FlipBackBuffer();
    Rest(kUntilInput);
    return FrameEnd::Continue;
  }
  if (auto fault = ReloadGraphics(display, assets_)) {
    failure_ = fault->Message;
    return FrameEnd::Failed;
  }

  const std::string clock = ClockNow();
  const std::uint64_t fingerprint = SceneFingerprint(game_, clock, input.MouseX, input.MouseY);
  if (shownAny_ && fingerprint == shownFingerprint_ && game_.PickedSlot < 0 && !display.ShownFrameStale()) {
    // Nothing on screen would change: keep the frame that is shown and wait for input or time.
    WaitForNextChange();
    return FrameEnd::Continue;
  }
  modVBDX::BackBuffer& back = display.Back();
  modVBDX::BltClipped(assets_.BackgroundSurface, back, modVBDX::WholeSurface, 0, 0, false);
  assets_.FontHandParker.X = static_cast<float>(input.MouseX);
  assets_.FontHandParker.Y = static_cast<float>(input.MouseY);
  DrawTable(game_, assets_, back, clock);
  GameMain::LaunchPicked(game_, services_);
  modVBDX::DrawMouseCursor(platform_, assets_.MouseSurface, 16, 16, 32, 32, true);
  display.FlipBackBuffer();
  const float fps = display.FrameRate();
  if (settings_.ShowFps) {
    char caption[96];
    std::snprintf(caption, sizeof caption, "   %d   %d    Frames per Second =%.1f", input.MouseX,
                  input.MouseY, static_cast<double>(fps));
    display.SetCaption(caption);
  }
  shownFingerprint_ = fingerprint;  // what was drawn; a launch just made shows in the next frame
  shownAny_ = true;
  stillFrameWanted_ = false;
  return FrameEnd::Continue;
}

void GameApp::CarryOutRequests(GameMain::FrameRequest requests) {
  using GameMain::FrameRequest;
  if (GameMain::Has(requests, FrameRequest::ToggleFullScreen)) {
    platform_.display.ToggleFullScreen();
    shownAny_ = false;  // the window changed: the next pass shows the table afresh
    stillFrameWanted_ = true;
  }
  if (GameMain::Has(requests, FrameRequest::ToggleSound)) platform_.audio.SetMuted(!platform_.audio.Muted());
}

void GameApp::DrawStandingFrame() {
  // The game draws nothing while paused; only what the new keys show (and a window that the
  // full-screen key just changed) is drawn, once, without the game's pointer: the system's shows.
  if (!game_.Aids.HelpShown && !game_.Aids.Guides && !stillFrameWanted_) return;
  modVBDX::Display& display = platform_.display;
  const std::string clock = ClockNow();
  const std::uint64_t fingerprint = SceneFingerprint(game_, clock, -1, -1);
  if (shownAny_ && fingerprint == shownFingerprint_) return;
  modVBDX::BltClipped(assets_.BackgroundSurface, display.Back(), modVBDX::WholeSurface, 0, 0, false);
  DrawTable(game_, assets_, display.Back(), clock);
  display.FlipBackBuffer();
  shownFingerprint_ = fingerprint;
  shownAny_ = true;
  stillFrameWanted_ = true;
}

// Nothing on the table changed in this pass: sleeps until something could change it. Input ends the
// wait at once; otherwise the table clock's next minute, the end of a timed pause, or about a frame
// when the game moves on by itself without showing it yet.
void GameApp::WaitForNextChange() {
  // A stronger computer player thinks on in the next frame at once: its turn waits for nothing.
  if (game_.Thinking.Active) return;
  int timeout = WaitsForThePlayer(game_) ? MillisecondsToNextMinute() : kFrameMs;
  if (game_.GameState == GameMain::Phase::Paused) {
    const std::uint64_t now = services_.TickCount();
    const std::uint64_t end = game_.PauseStart + game_.PauseLength + 1;
    timeout =
        end > now ? static_cast<int>(std::min<std::uint64_t>(end - now, MillisecondsToNextMinute())) : 0;
  }
  Rest(timeout);
}

// Waits for an event, or `timeoutMs` (kUntilInput: no limit), within RestLimit. A sound that has
// ended puts the audio device to sleep first.
void GameApp::Rest(int timeoutMs) {
  platform_.audio.PauseWhenSilent();
  platform_.display.WaitEvents(RestLimit(timeoutMs));
}

// `timeoutMs` shortened for what must not wait: the demonstration's own moves, an unattended run's
// count of passes, and the end of a sound.
int GameApp::RestLimit(int timeoutMs) const {
  const auto atMost = [&timeoutMs](int limit) {
    if (timeoutMs < 0 || timeoutMs > limit) timeoutMs = limit;
  };
  if (settings_.Demo) atMost(kDemoLookMs);
  if (settings_.Frames) atMost(kUnattendedPassMs);
  if (platform_.audio.AnyPlaying()) atMost(kSoundCheckMs);
  return timeoutMs;
}

int GameApp::ExitGame() {
  assets_ = Assets{};  // pictures, fonts and sounds go before the platform
  return platform_.ShutDown("");
}

}  // namespace

int RunGame(const Settings& settings, const std::filesystem::path& packPath,
            const std::filesystem::path& resourceBase) {
  GameApp app(settings, resourceBase);
  return app.Run(packPath);
}

}  // namespace quindora
