// The options window shown before the game starts: deck, game mode and slow animation (GTK inside,
// nothing of GTK in this header).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/lan_discovery.h"
#include "startup/settings.h"

namespace quindora {

// One card face for a deck preview: Width x Height pixels, rows of Width * 3 bytes (R, G, B), top row
// first. Pixels of the pictures' transparent colour (magenta, 0xF81F in RGB565) show as transparent.
struct RgbImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Pixels;
};

// A few card faces per deck, keyed by DeckName ("Royal", "Grafop", "Camoin"). A deck with no usable
// face shows a neutral placeholder.
using DeckPreviews = std::map<std::string, std::vector<RgbImage>, std::less<>>;

struct OptionsWindowHooks {
  // Shows a message box with the information icon; when empty, a GTK message dialog does it.
  std::function<void(const std::string& text)> ShowInformation;
  // Called once, when the window is on screen, with the window (a GtkWidget*). Tests drive the
  // window from here; the window's widgets carry names (gtk_widget_set_name) for them to find.
  std::function<void(void* window)> OnShown;
  // Starts the search for tables on the local network when the "Play with others" tab is first shown;
  // when empty, StartLanBrowser does it.
  std::function<std::unique_ptr<LanBrowser>(std::string& notice)> StartBrowser;
};

struct OptionsWindowResult {
  // NoModule: the window's module could not be found or loaded (a broken install).
  enum class Ending { Play, Quit, NoDisplay, NoModule };
  Ending How = Ending::Quit;
  Settings Chosen;    // the settings to play with, when How is Play
  std::string Error;  // why no window could be opened, when How is NoDisplay or NoModule
};

// Shows the window and waits until the player presses play (Play), presses Exit or closes the window
// (Quit). The window's choices start from `defaults`; everything the window does not offer is passed
// through unchanged. On return the window is gone and GTK has no pending events, so SDL may start.
OptionsWindowResult ShowOptionsWindow(const Settings& defaults, const DeckPreviews& previews,
                                      const OptionsWindowHooks& hooks = {});

}  // namespace quindora
