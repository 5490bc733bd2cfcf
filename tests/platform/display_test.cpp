// The display on SDL's dummy driver: opening, showing, lost textures, closing, screenshots and the
// way out with its message.
#include <SDL.h>
#include <SDL_image.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "picture_helpers.h"
#include "platform/platform.h"

namespace quindora::modVBDX {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

DisplayOptions Windowed() {
  DisplayOptions options;
  options.FullScreen = false;
  options.PaceFrames = false;
  return options;
}

TEST(ErrorMessage, HasTheGameLayout) {
  EXPECT_EQ(ErrorMessage("DirectX", -2005532292, "No display"),
            "Error in function DirectX() \r\nError Number: -2005532292\r\nNo display");
  EXPECT_EQ(ErrorMessage("clsDXBitmapFont.CreateSpriteFromFile", 7, ""),
            "Error in function clsDXBitmapFont.CreateSpriteFromFile() \r\nError Number: 7\r\n");
}

// A message box is as wide as its longest line, so its text is wrapped: at spaces, after the '/' of a
// path, and through a word only when it is longer than a whole line.
TEST(WrapText, BreaksLongLinesAtSpacesAndBetweenFolders) {
  const struct {
    const char* text;
    std::size_t columns;
    const char* wrapped;
  } cases[] = {
      {"short enough", 20, "short enough"},
      {"", 10, ""},
      {"one two three four", 9, "one two\nthree\nfour"},
      {"exactly9! next", 9, "exactly9!\nnext"},
      {"spaces    between   words", 8, "spaces\nbetween\nwords"},
      {"/usr/share/quindora/res078.pak", 12, "/usr/share/\nquindora/\nres078.pak"},
      {"looked at /home/me/games/bin/res078.pak, /x", 20, "looked at /home/me/\ngames/bin/\nres078.pak, /x"},
      {"abcdefghijkl", 5, "abcde\nfghij\nkl"},
      {"Error in function X() \r\nError Number: 7\r\nno way", 12,
       "Error in\nfunction X()\r\nError\nNumber: 7\r\nno way"},
      {"kept\n\nbreaks", 6, "kept\n\nbreaks"},
  };
  for (const auto& c : cases) EXPECT_EQ(WrapText(c.text, c.columns), c.wrapped) << c.text;
}

// Standard error has the program's messages in a terminal's form; a box says them as sentences, and
// leaves the described messages as they are.
TEST(BoxSentence, TheProgramsOwnMessagesReadAsSentences) {
  const struct {
    const char* message;
    const char* box;
  } cases[] = {
      {"quindora: the table has ended: its host left", "The table has ended: its host left."},
      {"quindora: no answer from 127.0.0.1:47199", "No answer from 127.0.0.1:47199."},
      {"quindora: cannot find the pack (use --pack FILE)", "Cannot find the pack (use --pack FILE)."},
      {"quindora: Connection lost; trying again...", "Connection lost; trying again..."},
      {"quindora: done!\n", "Done!"},
      {"quindora: ", ""},
      {"Error in Shuffle", "Error in Shuffle"},
      {"Error in function DirectX() \r\nError Number: -1\r\nno display",
       "Error in function DirectX() \r\nError Number: -1\r\nno display"},
      {"quindora:no space", "quindora:no space"},
  };
  for (const auto& c : cases) EXPECT_EQ(BoxSentence(c.message), c.box) << c.message;
}

// A translated message may begin with a letter beyond ASCII: in a UTF-8 locale its capital is found too,
// and a byte that starts no character of the locale is left as it is.
TEST(BoxSentence, ATranslatedMessageBeginsWithItsCapital) {
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  const struct {
    const char* message;
    const char* box;
  } cases[] = {
      {"quindora: καμία απάντηση από kitchen:47078", "Καμία απάντηση από kitchen:47078."},
      {"quindora: état inconnu", "État inconnu."},
      {"quindora: \xff\xfe", "\xff\xfe."},
  };
  for (const auto& c : cases) EXPECT_EQ(BoxSentence(c.message), c.box) << c.message;
  std::setlocale(LC_CTYPE, before.c_str());
}

// The missing-pack message of an ordinary install path was one line of about 1157 pixels on a screen of
// 1024: wrapped, its box fits any screen the game plays on.
TEST(WrapText, TheMissingPackMessageFitsTheScreen) {
  const std::string message =
      "quindora: cannot find the resource pack res078.pak; looked at /home/player/.local/opt/quindora-2.0.0/"
      "bin/res078.pak, /home/player/.local/opt/quindora-2.0.0/share/quindora/res078.pak (use --pack FILE)";
  for (const int screen : {800, 1024, 1920}) {
    const std::size_t columns = MessageBoxColumns(screen);
    EXPECT_LE(static_cast<int>(columns) * 7, screen * 2 / 3) << screen;
    std::size_t longest = 0;
    std::size_t from = 0;
    const std::string wrapped = WrapText(message, columns);
    for (std::size_t end; (end = wrapped.find('\n', from)) != std::string::npos; from = end + 1) {
      longest = std::max(longest, end - from);
    }
    longest = std::max(longest, wrapped.size() - from);
    EXPECT_LE(longest, columns) << screen;
    EXPECT_NE(wrapped.find("res078.pak"), std::string::npos);
  }
}

TEST(Display, OpensWindowedAndFullScreenAndShowsFrames) {
  for (bool fullScreen : {false, true}) {
    Platform platform;
    DisplayOptions options = Windowed();
    options.FullScreen = fullScreen;
    ASSERT_FALSE(platform.display.DirectX(options).has_value()) << SDL_GetError();
    EXPECT_EQ(platform.display.Windowed(), !fullScreen);
    EXPECT_EQ(platform.display.Back().Width(), 800);
    EXPECT_EQ(platform.display.Back().Height(), 600);
    EXPECT_EQ(platform.display.Back().Pixel(799, 599), 0);
    for (int frame = 0; frame < 3; ++frame) platform.display.FlipBackBuffer();
    EXPECT_TRUE(platform.display.ExModeActive());
    EXPECT_EQ(platform.ShutDown(""), 0);
  }
}

TEST(Display, LostTexturesAreReportedAndRestored) {
  Platform platform;
  ASSERT_FALSE(platform.display.DirectX(Windowed()).has_value());
  for (Uint32 type : {SDL_RENDER_DEVICE_RESET, SDL_RENDER_TARGETS_RESET}) {
    SDL_Event event{};
    event.type = type;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    platform.display.ProcessEvents();
    EXPECT_FALSE(platform.display.ExModeActive());
    ASSERT_FALSE(platform.display.RestoreAllSurfaces().has_value());
    EXPECT_TRUE(platform.display.ExModeActive());
    platform.display.FlipBackBuffer();
  }
}

SDL_Event WindowEvent(Uint8 what) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = what;
  return event;
}

TEST(Display, EveryEventThatSpoilsTheShownPictureAsksForTheNextFrame) {
  Platform platform;
  ASSERT_FALSE(platform.display.DirectX(Windowed()).has_value());
  EXPECT_TRUE(platform.display.ShownFrameStale()) << "nothing shown yet";
  platform.display.FlipBackBuffer();
  EXPECT_FALSE(platform.display.ShownFrameStale());
  SDL_Event renderReset{};
  renderReset.type = SDL_RENDER_TARGETS_RESET;
  const struct {
    SDL_Event Event;
    bool Spoils;
  } cases[] = {
      {WindowEvent(SDL_WINDOWEVENT_SHOWN), true},
      {WindowEvent(SDL_WINDOWEVENT_EXPOSED), true},
      {WindowEvent(SDL_WINDOWEVENT_RESTORED), true},
      {WindowEvent(SDL_WINDOWEVENT_MAXIMIZED), true},
      {WindowEvent(SDL_WINDOWEVENT_RESIZED), true},
      {WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED), true},
      {renderReset, true},
      {WindowEvent(SDL_WINDOWEVENT_MOVED), false},
      {WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), false},
      {WindowEvent(SDL_WINDOWEVENT_ENTER), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Event.type == SDL_WINDOWEVENT ? int(c.Event.window.event) : int(c.Event.type));
    SDL_Event event = c.Event;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    platform.display.ProcessEvents();
    EXPECT_EQ(platform.display.ShownFrameStale(), c.Spoils);
    if (!platform.display.ExModeActive()) {
      ASSERT_FALSE(platform.display.RestoreAllSurfaces().has_value());  // a texture made afresh
      EXPECT_TRUE(platform.display.ShownFrameStale());
    }
    platform.display.FlipBackBuffer();
    EXPECT_FALSE(platform.display.ShownFrameStale());
  }
}

// The window's pixels after presenting `back` with the given way and window size.
std::vector<Uint32> PresentedPixels(Presenting present, bool fullScreen, int width, int height,
                                    const Surface& back) {
  Platform platform;
  DisplayOptions options = Windowed();
  options.FullScreen = fullScreen;
  options.Present = present;
  EXPECT_FALSE(platform.display.DirectX(options).has_value());
  EXPECT_EQ(platform.display.PresentsThroughWindowSurface(), present == Presenting::WindowSurface);
  if (!fullScreen) SDL_SetWindowSize(platform.display.NativeWindow(), width, height);
  platform.display.ProcessEvents();
  BltClipped(back, platform.display.Back(), WholeSurface, 0, 0, false);
  platform.display.FlipBackBuffer();
  const SDL_Surface* shown = SDL_GetWindowSurface(platform.display.NativeWindow());
  std::vector<Uint32> pixels;
  if (shown == nullptr || shown->format->BytesPerPixel != 4) return pixels;
  for (int y = 0; y < shown->h; ++y) {
    const auto* row =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(shown->pixels) + y * shown->pitch);
    pixels.insert(pixels.end(), row, row + shown->w);
  }
  return pixels;
}

// Presenting through the window surface shows exactly what SDL's software renderer showed through its
// texture: the same colours, the same linear scaling, the same letterbox bars.
TEST(Display, WindowSurfaceShowsTheRenderersPixels) {
  std::mt19937 random(13);
  const Surface back = testing::MakePicture(800, 600, [&](int, int) { return std::uint16_t(random()); });
  const struct {
    bool FullScreen;
    int Width, Height;
  } sizes[] = {{false, 800, 600},   {false, 1024, 768}, {false, 1920, 1080},
               {false, 1280, 1024}, {false, 640, 480},  {false, 801, 599},
               {false, 1366, 768},  {false, 333, 777},  {true, 0, 0}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.Width) + " x " + std::to_string(size.Height));
    const auto surface =
        PresentedPixels(Presenting::WindowSurface, size.FullScreen, size.Width, size.Height, back);
    const auto renderer =
        PresentedPixels(Presenting::Renderer, size.FullScreen, size.Width, size.Height, back);
    ASSERT_FALSE(surface.empty());
    ASSERT_EQ(surface.size(), renderer.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < surface.size(); ++i)
      differing += (surface[i] & 0xFFFFFF) != (renderer[i] & 0xFFFFFF);
    EXPECT_EQ(differing, 0u);
  }
}

// Only what changed is converted and sent again; the window still shows every pixel of each frame.
TEST(Display, FramesAfterTheFirstSendOnlyWhatChangedAndShowEverything) {
  Platform platform;
  DisplayOptions options = Windowed();
  options.Present = Presenting::WindowSurface;
  ASSERT_FALSE(platform.display.DirectX(options).has_value());
  BackBuffer& back = platform.display.Back();
  std::mt19937 random(5);
  const Surface noise = testing::MakePicture(800, 600, [&](int, int) { return std::uint16_t(random()); });
  const Surface card = testing::MakePicture(91, 151, testing::Numbered);
  const Surface dot = testing::MakePicture(1, 1, [](int, int) { return Rgb565(255, 255, 0); });
  const struct {
    const Surface* Picture;
    int X, Y;
  } changes[] = {{&noise, 0, 0}, {&card, 300, 200}, {&card, 709, 449}, {&dot, 799, 0},
                 {&dot, 0, 599}, {nullptr, 0, 0},   {&card, -40, 520}};
  for (const auto& change : changes) {
    if (change.Picture != nullptr) BltClipped(*change.Picture, back, WholeSurface, change.X, change.Y, false);
    platform.display.FlipBackBuffer();
    const SDL_Surface* shown = SDL_GetWindowSurface(platform.display.NativeWindow());
    ASSERT_NE(shown, nullptr);
    std::vector<Uint8> expected(static_cast<std::size_t>(shown->pitch) * shown->h);
    ASSERT_EQ(SDL_ConvertPixels(800, 600, SDL_PIXELFORMAT_RGB565, back.Pixels().data(), 1600,
                                shown->format->format, expected.data(), shown->pitch),
              0);
    std::size_t differing = 0;
    for (int y = 0; y < 600; ++y) {
      const auto* row = static_cast<const Uint8*>(shown->pixels) + y * shown->pitch;
      differing += std::memcmp(row, expected.data() + y * shown->pitch, 800 * 4) != 0;
    }
    EXPECT_EQ(differing, 0u) << "rows wrong after the change at " << change.X << ", " << change.Y;
  }
}

TEST(Display, ClosingTheWindowIsReported) {
  Platform platform;
  ASSERT_FALSE(platform.display.DirectX(Windowed()).has_value());
  platform.display.ProcessEvents();
  EXPECT_FALSE(platform.display.QuitRequested());
  SDL_Event event{};
  event.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
  platform.display.ProcessEvents();
  EXPECT_TRUE(platform.display.QuitRequested());
}

TEST(Display, PauseAndCursor) {
  Platform platform;
  ASSERT_FALSE(platform.display.DirectX(Windowed()).has_value());
  EXPECT_TRUE(platform.display.CursorVisible());
  platform.display.ShowMouseCursor(false);
  EXPECT_FALSE(platform.display.CursorVisible());
  EXPECT_TRUE(platform.display.TogglePause());
  EXPECT_FALSE(platform.display.TogglePause());
  platform.display.CheckWindowState();
  EXPECT_FALSE(platform.display.Minimized());
}

TEST(Display, ScreenshotHoldsTheBackBuffer) {
  const fs::path folder = fs::temp_directory_path() / ("quindora_screenshot_" + std::to_string(getpid()));
  fs::create_directories(folder);
  Platform platform;
  ASSERT_FALSE(platform.display.DirectX(Windowed()).has_value());
  const Surface red = testing::MakePicture(10, 10, [](int, int) { return Rgb565(255, 0, 0); });
  BltClipped(red, platform.display.Back(), WholeSurface, 795, 5, false);
  platform.display.FlipBackBuffer();
  for (const char* name : {"shot.png", "shot.BMP"}) {
    const fs::path path = folder / name;
    ASSERT_FALSE(platform.display.SaveScreenshot(path).has_value());
    SDL_Surface* loaded = IMG_Load(path.string().c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    EXPECT_EQ(rgb->w, 800);
    EXPECT_EQ(rgb->h, 600);
    const auto at = [&](int x, int y) { return static_cast<Uint8*>(rgb->pixels) + y * rgb->pitch + 3 * x; };
    EXPECT_EQ(at(799, 5)[0], 255);  // red lands on the last column
    EXPECT_EQ(at(799, 5)[1], 0);
    EXPECT_EQ(at(794, 5)[0], 0);
    SDL_FreeSurface(rgb);
    SDL_FreeSurface(loaded);
  }
  const auto fault = platform.display.SaveScreenshot(folder / "no" / "such" / "folder.png");
  ASSERT_TRUE(fault.has_value());
  EXPECT_THAT(fault->Message, StartsWith("Error in function SaveScreenshot() \r\n"));
  fs::remove_all(folder);
}

// A screenshot that cannot be written whole (here a file size limit stops it partway) leaves no part of
// itself: the file that was there before, or none.
// Screenshots widen every RGB565 colour to 24 bits exactly as SDL's own conversion does, in both files.
TEST(Display, ScreenshotsKeepEveryColourAsSdlWidensIt) {
  const fs::path folder = fs::temp_directory_path() / ("quindora_colours_" + std::to_string(getpid()));
  fs::create_directories(folder);
  Platform platform;
  ASSERT_FALSE(platform.display.DirectX(Windowed()).has_value());
  const Surface all = testing::MakePicture(256, 256, [](int x, int y) { return static_cast<std::uint16_t>(y * 256 + x); });
  BltClipped(all, platform.display.Back(), WholeSurface, 0, 0, false);
  SDL_Surface* wanted = SDL_ConvertSurfaceFormat(platform.display.Back().Native(), SDL_PIXELFORMAT_RGB24, 0);
  ASSERT_NE(wanted, nullptr);
  for (const char* name : {"all.png", "all.bmp"}) {
    const fs::path path = folder / name;
    ASSERT_FALSE(platform.display.SaveScreenshot(path).has_value());
    SDL_Surface* loaded = IMG_Load(path.string().c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    int differing = 0;
    for (int y = 0; y < 256; ++y) {
      differing += std::memcmp(static_cast<Uint8*>(rgb->pixels) + y * rgb->pitch,
                               static_cast<Uint8*>(wanted->pixels) + y * wanted->pitch, 256 * 3) != 0;
    }
    EXPECT_EQ(differing, 0) << name << ": rows whose colours differ from SDL's";
    SDL_FreeSurface(rgb);
    SDL_FreeSurface(loaded);
  }
  SDL_FreeSurface(wanted);
  fs::remove_all(folder);
}

TEST(Display, AFailedScreenshotLeavesNoPartialFile) {
  const fs::path folder = fs::temp_directory_path() / ("quindora_partial_shot_" + std::to_string(getpid()));
  fs::create_directories(folder);
  Platform platform;
  ASSERT_FALSE(platform.display.DirectX(Windowed()).has_value());
  std::mt19937 noise(3);  // noise does not compress: the PNG too is far above the limit
  const Surface picture = testing::MakePicture(800, 600, [&](int, int) { return static_cast<Uint16>(noise()); });
  BltClipped(picture, platform.display.Back(), WholeSurface, 0, 0, false);

  constexpr rlim_t kLimit = 64 * 1024;
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit limited = old;
  limited.rlim_cur = kLimit;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const struct {
    const char* name;
    const char* before;  // nullptr: no file there
  } cases[] = {{"new.png", nullptr}, {"new.bmp", nullptr}, {"old.png", "earlier shot"}, {"old.bmp", "earlier"}};
  for (const auto& shot : cases) {
    const fs::path path = folder / shot.name;
    if (shot.before) std::ofstream(path) << shot.before;
    const auto fault = platform.display.SaveScreenshot(path);
    EXPECT_TRUE(fault.has_value()) << shot.name;
    if (shot.before) {
      std::ifstream in(path);
      const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_TRUE(kept == shot.before) << shot.name << " holds " << kept.size() << " bytes";
    } else {
      EXPECT_FALSE(fs::exists(path)) << shot.name;
    }
  }
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  std::vector<std::string> left;
  for (const auto& item : fs::directory_iterator(folder)) left.push_back(item.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_THAT(left, ::testing::ElementsAre("old.bmp", "old.png")) << "no temporary file stays behind";
  fs::remove_all(folder);
}

TEST(Display, FailingToOpenGivesTheDirectXMessage) {
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  Platform platform;
  platform.ErrorBoxes = false;  // under Xvfb a box would wait for a click that never comes
  const auto fault = platform.display.DirectX(Windowed());
  ASSERT_TRUE(fault.has_value());
  EXPECT_THAT(fault->Message, StartsWith("Error in function DirectX() \r\nError Number: -1\r\n"));
  EXPECT_GT(fault->Message.size(),
            std::string("Error in function DirectX() \r\nError Number: -1\r\n").size());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(platform.ShutDown(fault->Message), 1);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Error in function DirectX() "));
}

// Run from a shell with no display, SDL would pick its invisible driver and the game would run unseen.
TEST(Display, WithoutAnyDisplayItRefusesInsteadOfRunningUnseen) {
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  Platform platform;
  platform.ErrorBoxes = false;
  const auto fault = platform.display.DirectX(Windowed());
  if (!fault && platform.display.HasVisibleDisplay()) GTEST_SKIP() << "a display was reachable anyway";
  ASSERT_TRUE(fault.has_value());
  // One plain line, as the options window gives: no error number, no CR LF.
  EXPECT_EQ(fault->Message, "quindora: " + NoDisplayText("the game's window"));
  EXPECT_THAT(fault->Message, Not(HasSubstr("\r")));
  EXPECT_FALSE(platform.display.HasVisibleDisplay()) << "no message box where nobody can see it";
}

// SDL's memory, with every small block that is freed handed out again for the next block of its size, as
// the C library's allocator often does at once: a window surface made afresh then lands at the very
// address of the one freed just before. Large blocks (a window's pixels) go to the C library, so the
// sanitizer build catches any write into pixels already freed. In force while it lives.
class ReusingAllocator {
 public:
  ReusingAllocator() {
    SDL_GetMemoryFunctions(&malloc_, &calloc_, &realloc_, &free_);
    active_ = this;
    SDL_SetMemoryFunctions(Malloc, Calloc, Realloc, Free);
  }
  ~ReusingAllocator() {
    SDL_SetMemoryFunctions(malloc_, calloc_, realloc_, free_);
    active_ = nullptr;
    for (auto& [size, blocks] : spare_) {
      for (void* block : blocks) free_(block);
    }
  }
  ReusingAllocator(const ReusingAllocator&) = delete;
  ReusingAllocator& operator=(const ReusingAllocator&) = delete;

 private:
  static constexpr std::size_t kLargest = 4096;  // larger blocks are never handed out again
  // SDL's memory functions take no context: the one allocator in force.
  static inline ReusingAllocator* active_ = nullptr;

  static void* Malloc(std::size_t size) { return active_->Take(size, false); }
  static void* Calloc(std::size_t count, std::size_t size) { return active_->Take(count * size, true); }
  static void* Realloc(void* block, std::size_t size) {
    if (block == nullptr) return Malloc(size);
    const std::optional<std::size_t> old = active_->SizeOf(block);
    if (!old) return active_->realloc_(block, size);  // made before this allocator was in force
    void* grown = Malloc(size);
    if (grown != nullptr) {
      std::memcpy(grown, block, std::min(*old, size));
      Free(block);
    }
    return grown;
  }
  static void Free(void* block) {
    if (block != nullptr) active_->Give(block);
  }

  void* Take(std::size_t size, bool zeroed) {
    const std::lock_guard lock(guard_);
    void* block = nullptr;
    if (auto spare = spare_.find(size); spare != spare_.end() && !spare->second.empty()) {
      block = spare->second.back();
      spare->second.pop_back();
    } else {
      block = malloc_(std::max<std::size_t>(size, 1));
    }
    if (block == nullptr) return nullptr;
    if (zeroed) std::memset(block, 0, size);
    sizes_[block] = size;
    return block;
  }
  void Give(void* block) {
    const std::lock_guard lock(guard_);
    const auto known = sizes_.find(block);
    if (known == sizes_.end() || known->second > kLargest) {
      if (known != sizes_.end()) sizes_.erase(known);
      free_(block);
      return;
    }
    spare_[known->second].push_back(block);
    sizes_.erase(known);
  }
  std::optional<std::size_t> SizeOf(void* block) {
    const std::lock_guard lock(guard_);
    const auto known = sizes_.find(block);
    return known == sizes_.end() ? std::nullopt : std::optional(known->second);
  }

  SDL_malloc_func malloc_ = nullptr;
  SDL_calloc_func calloc_ = nullptr;
  SDL_realloc_func realloc_ = nullptr;
  SDL_free_func free_ = nullptr;
  std::mutex guard_;
  std::map<void*, std::size_t> sizes_;               // the blocks handed out, by address
  std::map<std::size_t, std::vector<void*>> spare_;  // freed blocks, by size, the last freed last
};

// The colour the window shows at (x, y), from its own pixels: red, green, blue.
std::array<Uint8, 3> WindowColour(SDL_Window* window, int x, int y) {
  const SDL_Surface* shown = SDL_GetWindowSurface(window);
  std::array<Uint8, 3> rgb{};
  if (shown == nullptr || shown->format->BytesPerPixel != 4 || x >= shown->w || y >= shown->h) return rgb;
  const Uint32 pixel =
      *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(shown->pixels) + y * shown->pitch + x * 4);
  SDL_GetRGB(pixel, shown->format, &rgb[0], &rgb[1], &rgb[2]);
  return rgb;
}

// At a size other than the table's own the frame is composed in the window's own pixels. Resized, the
// window frees them and makes them afresh (at the same size, maybe at the same address): the game is
// told to lay out and compose again, and every frame lands in pixels that are really there, whether it
// was composed before the game looked at the size or after.
TEST(Display, AWindowThatMakesItsPixelsAfreshIsLaidOutAgain) {
  Platform platform;
  DisplayOptions options = Windowed();
  options.Present = Presenting::WindowSurface;
  ASSERT_FALSE(platform.display.DirectX(options).has_value());
  const ReusingAllocator reusing;
  Display& display = platform.display;
  SDL_Window* window = display.NativeWindow();
  SDL_SetWindowSize(window, 1000, 750);
  display.ProcessEvents();
  ASSERT_TRUE(display.FitOutputToWindow());
  EXPECT_TRUE(display.Back().Lent());
  EXPECT_EQ(display.Back().Layout(), LayoutForOutput(1000, 750));
  EXPECT_FALSE(display.FitOutputToWindow()) << "nothing changed";
  const Surface red = testing::MakePicture(10, 10, [](int, int) { return Rgb565(255, 0, 0); });
  BltClipped(red, display.Back(), WholeSurface, 790, 590, false);
  display.FlipBackBuffer();
  EXPECT_EQ(display.Back().Pixel(990, 740), Rgb565(255, 0, 0));
  // A screenshot holds the frame at the window's size, in the colours it was composed in.
  const fs::path shot = fs::temp_directory_path() / ("quindora_lent_" + std::to_string(getpid()) + ".bmp");
  ASSERT_FALSE(display.SaveScreenshot(shot).has_value());
  SDL_Surface* loaded = SDL_LoadBMP(shot.string().c_str());
  ASSERT_NE(loaded, nullptr);
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
  EXPECT_EQ(rgb->w, 1000);
  EXPECT_EQ(rgb->h, 750);
  const Uint8* at = static_cast<Uint8*>(rgb->pixels) + 740 * rgb->pitch + 3 * 990;
  EXPECT_EQ(at[0], 255);
  EXPECT_EQ(at[1], 0);
  SDL_FreeSurface(rgb);
  SDL_FreeSurface(loaded);
  fs::remove(shot);

  const struct {
    int ViaWidth, ViaHeight;  // resized to this size, then to the final one, between two frames
    int Width, Height;
    bool ComposedFirst;  // a frame composed and presented before the game looks at the size again
  } cases[] = {
      {1200, 900, 1000, 750, false},
      {640, 480, 1000, 750, true},
      {1000, 750, 800, 600, true},  // the table's own size: back to the buffer's own pixels
      {1280, 960, 1000, 750, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.ViaWidth) + " x " + std::to_string(c.ViaHeight) + " to " +
                 std::to_string(c.Width) + " x " + std::to_string(c.Height));
    SDL_SetWindowSize(window, c.ViaWidth, c.ViaHeight);
    SDL_SetWindowSize(window, c.Width, c.Height);
    display.ProcessEvents();
    const auto compose = [&] {
      BltClipped(red, display.Back(), WholeSurface, 790, 590, false);
      display.FlipBackBuffer();
    };
    if (c.ComposedFirst) compose();
    ASSERT_TRUE(display.FitOutputToWindow()) << "the window's pixels were made afresh: compose anew";
    EXPECT_EQ(display.Back().Lent(), c.Width != 800);
    EXPECT_EQ(display.Back().Layout(), LayoutForOutput(c.Width, c.Height));
    EXPECT_FALSE(display.FitOutputToWindow());
    compose();
    EXPECT_EQ(WindowColour(window, c.Width - 10, c.Height - 10), (std::array<Uint8, 3>{255, 0, 0}))
        << "the frame is not in the window's pixels";
  }
}

// The window can be made smaller, down to half the table's size, never to an unreadable scrap.
TEST(Display, WindowKeepsAReadableSize) {
  Platform platform;
  ASSERT_FALSE(platform.display.DirectX(Windowed()).has_value());
  SDL_SetWindowSize(platform.display.NativeWindow(), 200, 150);
  EXPECT_EQ(platform.display.WindowSize(), (std::pair{400, 300}));
  SDL_SetWindowSize(platform.display.NativeWindow(), 500, 350);
  EXPECT_EQ(platform.display.WindowSize(), (std::pair{500, 350}));
}

TEST(ShutDown, SilentWithoutMessage) {
  Platform platform;
  ASSERT_FALSE(platform.display.DirectX(Windowed()).has_value());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(platform.ShutDown(""), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(platform.audio.SoundEnabled());
}

TEST(Input, KeyboardWithoutInputSystemEndsAfterTheDisplayIsBack) {
  Platform platform;
  ASSERT_FALSE(platform.display.DirectX(Windowed()).has_value());
  const auto fault = platform.input.KeyBoard();  // GiveMeInput was not called
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->Message, "Error starting Direct Input, please make sure you have DirectX installed");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(platform.ShutDown(fault->Message), 1);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Error starting Direct Input"));
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

// A press and release that both come between two frames still count once, in the next frame.
TEST(Input, PressesShorterThanAFrameCountInTheNextFrame) {
  Platform platform;
  ASSERT_FALSE(platform.display.DirectX(Windowed()).has_value());
  ASSERT_FALSE(platform.input.GiveMeInput().has_value());
  ASSERT_FALSE(platform.input.KeyBoard().has_value());
  ASSERT_FALSE(platform.input.Mouse(platform.display).has_value());
  const auto key = [](Uint32 type, SDL_Scancode scancode, Uint8 repeat = 0) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.scancode = scancode;
    event.key.repeat = repeat;
    return event;
  };
  const auto button = [](Uint32 type, Uint8 which) {
    SDL_Event event{};
    event.type = type;
    event.button.button = which;
    return event;
  };
  const auto pushAll = [](std::vector<SDL_Event> events) {
    for (SDL_Event& event : events) ASSERT_EQ(SDL_PushEvent(&event), 1);
  };
  pushAll({key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE), key(SDL_KEYUP, SDL_SCANCODE_ESCAPE),
           key(SDL_KEYDOWN, SDL_SCANCODE_P, 1),  // a key's auto-repeat is no new press
           key(SDL_KEYDOWN, SDL_SCANCODE_AUDIOPLAY), button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT),
           button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT), button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1),
           button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X2)});
  platform.display.ProcessEvents();  // whoever takes the events from the queue
  platform.input.PollKeyboard();
  EXPECT_FALSE(platform.input.KeyDown(kKeyEscape)) << "a pushed event does not hold the key";

  const Presses presses = platform.input.TakePresses();
  std::vector<int> keys;
  for (int code = 0; code < 256; ++code) {
    if (presses.Keys[code]) keys.push_back(code);
  }
  EXPECT_EQ(keys, std::vector<int>{kKeyEscape});
  EXPECT_EQ(presses.Buttons, (std::array<bool, 4>{false, true, false, true}));

  const Presses next = platform.input.TakePresses();
  EXPECT_EQ(next.Buttons, (std::array<bool, 4>{}));
  EXPECT_EQ(std::count(next.Keys.begin(), next.Keys.end(), true), 0) << "taken once";

  // Released devices are not read.
  platform.input.UnAcquireKeyBoard();
  platform.input.UnAcquireMouse();
  pushAll({key(SDL_KEYDOWN, SDL_SCANCODE_P), button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT)});
  platform.display.ProcessEvents();
  const Presses released = platform.input.TakePresses();
  EXPECT_FALSE(released.Keys[kKeyP]);
  EXPECT_FALSE(released.Buttons[0]);
}

// The frame has taken its presses; then a key press or a close request reaches the queue and is read
// before the loop rests (by the pass's one reader of events). The loop must not rest on it: the next
// pass acts at once. A rest with nothing pending does sleep.
TEST(Platform, NoRestWhileAPressOrAQuitIsPending) {
  struct Case {
    const char* what;
    SDL_Event event;
  };
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_P;
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  for (const Case& c : {Case{"a key press", key}, Case{"a click", click}, Case{"a close request", quit}}) {
    Platform platform;
    ASSERT_FALSE(platform.display.DirectX(Windowed()).has_value());
    ASSERT_FALSE(platform.input.GiveMeInput().has_value());
    ASSERT_FALSE(platform.input.KeyBoard().has_value());
    ASSERT_FALSE(platform.input.Mouse(platform.display).has_value());
    platform.display.ProcessEvents();
    (void)platform.input.TakePresses();  // the frame's presses
    EXPECT_TRUE(platform.Rest(1)) << "nothing pending: the loop rests";

    SDL_Event event = c.event;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    platform.display.ProcessEvents();  // drained mid-frame: the queue is empty again
    EXPECT_FALSE(platform.Rest(kRestUntilInput)) << c.what << " waits for a rest to end";
    EXPECT_FALSE(platform.Rest(60000)) << c.what;
  }
}

TEST(Input, StartUpOrderSetsBoundsAndTheMiddle) {
  Platform platform;
  ASSERT_FALSE(platform.display.DirectX(Windowed()).has_value());
  ASSERT_FALSE(platform.input.GiveMeInput().has_value());
  ASSERT_FALSE(platform.input.KeyBoard().has_value());
  ASSERT_FALSE(platform.input.Mouse(platform.display).has_value());
  EXPECT_EQ(platform.input.MouseX, 400);
  EXPECT_EQ(platform.input.MouseY, 300);
  EXPECT_EQ(platform.input.MouseBounds.MaxX, 800);
  EXPECT_EQ(platform.input.MouseBounds.MaxY, 600);
  platform.input.PollKeyboard();
  EXPECT_FALSE(platform.input.KeyDown(kKeyEscape));
  // The pointer picture lands with its hot spot on the pointer.
  platform.input.SetMouseBounds(0, 0, 800, 600);
  const Surface pointer = testing::MakePicture(32, 32, testing::Numbered);
  DrawMouseCursor(platform, pointer, 16, 16, 32, 32, true);
  const int x = platform.input.MouseX - 16;
  const int y = platform.input.MouseY - 16;
  EXPECT_EQ(platform.display.Back().Pixel(std::max(x, 0), std::max(y, 0)),
            pointer.Pixel(std::max(x, 0) - x, std::max(y, 0) - y));
}

}  // namespace
}  // namespace quindora::modVBDX
