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

// The "Play with others" tab's fields as the player left them (texts as typed, untrimmed).
struct PlayWithOthersForm {
  std::string Name;
  int HostPort = 0;
  std::string HostCode;
  std::string JoinAddress;
  int JoinPort = 0;
  std::string JoinCode;
  bool operator==(const PlayWithOthersForm&) const = default;
};

// The window shown again after a table started from it could not be had: on the "Play with others" tab,
// with its fields as they were and why (empty: the player gave up while connecting).
struct OptionsWindowAgain {
  PlayWithOthersForm Form;
  std::string Reason;  // as the window writes it, a sentence
};

struct OptionsWindowResult {
  // NoModule: the window's module could not be found or loaded (a broken install).
  enum class Ending { Play, Quit, NoDisplay, NoModule };
  Ending How = Ending::Quit;
  Settings Chosen;    // the settings to play with, when How is Play
  PlayWithOthersForm Form;  // the "Play with others" tab's fields, when How is Play
  std::string Error;  // why no window could be opened, when How is NoDisplay or NoModule
};

// Shows the window and waits until the player presses play (Play), presses Exit or closes the window
// (Quit). The window's choices start from `defaults`; everything the window does not offer is passed
// through unchanged. With `again` it opens on the "Play with others" tab, its fields and message as
// `again` has them. On return the window is gone and GTK has no pending events, so SDL may start; it may
// be shown again after SDL has given the display back.
OptionsWindowResult ShowOptionsWindow(const Settings& defaults, const DeckPreviews& previews,
                                      const OptionsWindowHooks& hooks = {},
                                      const OptionsWindowAgain* again = nullptr);

}  // namespace quindora
