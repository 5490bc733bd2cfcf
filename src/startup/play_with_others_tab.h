// The options window's "Play with others" tab: host a table, or join one by address or from the tables
// found on the local network (GTK inside, nothing of GTK in this header).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/lan_discovery.h"
#include "startup/options_window.h"
#include "startup/settings.h"

typedef struct _GtkWidget GtkWidget;

namespace quindora {

// The longest name at the table, in characters.
inline constexpr std::size_t kMaxPlayerName = 16;

// What may stand in a player's name: the characters the game's bitmap fonts draw (printable ASCII and
// the letters and punctuation of the game's languages, see i18n/glyph_set.h), at most
// kMaxPlayerName of them. Anything else is dropped, not replaced.
std::string DrawableName(std::string_view text);

// Starts looking for tables; nullptr with `notice` set when that cannot be done here.
using LanBrowserStarter = std::function<std::unique_ptr<LanBrowser>(std::string& notice)>;

class PlayWithOthersTab {
 public:
  // `start` is called when a button asks to host or join with valid fields, with the fields as they stand;
  // the window then ends as its play button ends it. `browse` is asked for a browser the first time the
  // tab is shown, never before. With `again` the fields and the message start as it has them.
  using Starter = std::function<void(const Settings::Network&, const PlayWithOthersForm&)>;
  PlayWithOthersTab(const Settings::Network& defaults, LanBrowserStarter browse, Starter start,
                    const OptionsWindowAgain* again = nullptr);
  ~PlayWithOthersTab();
  PlayWithOthersTab(const PlayWithOthersTab&) = delete;
  PlayWithOthersTab& operator=(const PlayWithOthersTab&) = delete;

  // The tab's page, built once.
  GtkWidget* Page();
  // The window shows the tab: the search for tables starts (once).
  void Shown();
  // The window goes: the search and its timer end.
  void Closing();
  // The window opens again on this tab: the join button has the focus, to try once more.
  void FocusJoin();

 private:
  struct Widgets;
  void Start(NetRole role);
  void ShowTables();
  void ShowMessage(const std::string& text);
  PlayWithOthersForm Fields() const;

  Settings::Network defaults_;
  PlayWithOthersForm form_;  // what the fields start with
  std::string message_;      // what the message starts with
  LanBrowserStarter browse_;
  Starter start_;
  std::unique_ptr<Widgets> widgets_;
  std::unique_ptr<LanBrowser> browser_;
  bool browsing_ = false;
  unsigned int timer_ = 0;
  std::uint64_t shownChanges_ = 0;
  std::vector<LanTable> shown_;
};

}  // namespace quindora
