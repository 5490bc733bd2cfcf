// Tests of the options window, driven in-process through GTK (needs an X display, e.g. xvfb-run).
#include "startup/options_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace quindora {
namespace {

using ::testing::ElementsAre;
using Ending = OptionsWindowResult::Ending;

// Depth-first search over the widget tree by the name from gtk_widget_get_name, returning the
// first match in visiting order, so a name used twice yields the first one. The root itself is
// checked first; a widget that is not a container ends that branch. gtk_container_forall also
// visits a container's internal children, so names set on widgets inside composite widgets are
// reached as well.
GtkWidget* FindWidget(GtkWidget* root, const char* name) {
  if (g_strcmp0(gtk_widget_get_name(root), name) == 0) return root;
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  // The callback passed to gtk_container_forall is a capture-less lambda turned into a C function
  // pointer, so the name sought and the result travel through this struct as the gpointer user
  // data.
  struct Search {
    const char* Name;
    GtkWidget* Found = nullptr;
  } search{name};
  gtk_container_forall(
      GTK_CONTAINER(root),
      [](GtkWidget* child, gpointer data) {
        // Once one child has produced a match, the remaining siblings are still visited by forall
        // but no longer searched, which keeps the first match and stops deeper walks.
        auto* s = static_cast<Search*>(data);
        if (s->Found == nullptr) s->Found = FindWidget(child, s->Name);
      },
      &search);
  return search.Found;
}

// Finds a widget the test needs; a missing one fails the test at once.
GtkWidget* Get(GtkWidget* window, const char* name) {
  // Records a non-fatal failure and still returns, so a null result reaches the caller; helpers
  // such as Click, SetText and EntryText check for null before touching the widget.
  GtkWidget* widget = FindWidget(window, name);
  EXPECT_NE(widget, nullptr) << "no widget named " << name;
  return widget;
}

// gtk_button_clicked emits the button's "clicked" signal as a user's click would, so the window's
// own handlers run. An absent widget is skipped, its failure already recorded by Get.
void Click(GtkWidget* window, const char* name) {
  if (GtkWidget* widget = Get(window, name)) gtk_button_clicked(GTK_BUTTON(widget));
}

// Buttons, including the check, radio and link buttons, hold their text as the button label; any
// other widget passed here is treated as a GtkLabel.
std::string LabelText(GtkWidget* widget) {
  if (GTK_IS_BUTTON(widget)) return gtk_button_get_label(GTK_BUTTON(widget));
  return gtk_label_get_text(GTK_LABEL(widget));
}

// Reads the whole buffer from its first to its last iterator without hidden characters;
// gtk_text_buffer_get_text returns a newly allocated string, so it is copied and then freed.
std::string TextViewText(GtkWidget* view) {
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  std::string result(text);
  g_free(text);
  return result;
}

// Reports which of the three deck previews, named "preview-" plus the deck, are visible, always in
// the order Royal, Grafop, Camoin. After clicking deck-Camoin the window is expected to give
// {"Camoin"}.
std::vector<std::string> VisiblePreviews(GtkWidget* window) {
  std::vector<std::string> visible;
  for (const char* deck : {"Royal", "Grafop", "Camoin"}) {
    GtkWidget* preview = Get(window, ("preview-" + std::string(deck)).c_str());
    if (preview != nullptr && gtk_widget_get_visible(preview)) visible.emplace_back(deck);
  }
  return visible;
}

// Opens the window, lets `drive` work on it, and returns how the window ended. A window that `drive`
// leaves open is failed and closed after a while, so a broken test does not hang.
OptionsWindowResult Drive(const Settings& defaults, const std::function<void(GtkWidget*)>& drive,
                          const DeckPreviews& previews = {}, OptionsWindowHooks hooks = {},
                          const OptionsWindowAgain* again = nullptr) {
  // GLib clears this weak pointer to null when the window is finalized, so the watchdog can tell a
  // window still open from one already gone. A watchdog id of 0 means OnShown never ran.
  gpointer stillOpen = nullptr;
  guint watchdog = 0;
  // Any OnShown already in the given hooks is replaced here, since hooks is taken by value and
  // this assignment overwrites it.
  hooks.OnShown = [&](void* window) {
    stillOpen = window;
    g_object_add_weak_pointer(G_OBJECT(window), &stillOpen);
    // After 20 seconds the one-shot timeout destroys a window still alive and records a failure.
    // It reads stillOpen through a pointer into Drive's frame, which is why the source is removed
    // before Drive returns.
    watchdog = g_timeout_add_seconds(
        20,
        [](gpointer open) -> gboolean {
          auto* window = *static_cast<gpointer*>(open);
          if (window != nullptr) {
            ADD_FAILURE() << "the test left the options window open";
            gtk_widget_destroy(GTK_WIDGET(window));
          }
          return G_SOURCE_REMOVE;
        },
        &stillOpen);
    // drive works on the window from inside the OnShown hook, after the window is shown; its
    // clicks end the window through the window's own handlers.
    drive(GTK_WIDGET(window));
  };
  // again is null for a first showing; when given, it carries a form and a reason to show again.
  OptionsWindowResult result = ShowOptionsWindow(defaults, previews, hooks, again);
  // NoDisplay means GTK could not open a display; the message hints at running under a virtual X
  // server rather than failing obscurely.
  EXPECT_NE(result.How, Ending::NoDisplay) << result.Error << " (run the tests under xvfb-run)";
  // A timeout that already fired removed itself by returning G_SOURCE_REMOVE; looking the id up
  // first avoids removing a source that no longer exists.
  if (watchdog != 0 && g_main_context_find_source_by_id(nullptr, watchdog) != nullptr)
    g_source_remove(watchdog);
  return result;
}

// Pressing Play at once must yield exactly the defaults of a fresh Settings, and only the Royal
// preview may be visible at start.
TEST(OptionsWindow, PlayWithoutTouchingAnythingGivesTheDefaults) {
  std::vector<std::string> visibleAtStart;
  const OptionsWindowResult result = Drive(Settings{}, [&](GtkWidget* window) {
    visibleAtStart = VisiblePreviews(window);
    Click(window, "play");
  });
  ASSERT_EQ(result.How, Ending::Play);
  const Settings& s = result.Chosen;
  EXPECT_EQ(s.DeckName, "Royal");
  EXPECT_TRUE(s.AcesMode);
  EXPECT_FALSE(s.SlowAnimation);
  EXPECT_TRUE(s.FullScreen);
  EXPECT_FALSE(s.UseVideoMemory);
  EXPECT_EQ(s.Resolution, "800x600");
  EXPECT_EQ(s.ScreenWidth, 800);
  EXPECT_EQ(s.ScreenHeight, 600);
  EXPECT_FALSE(s.Guides);
  EXPECT_EQ(s.Level, AiLevel::Normal);
  EXPECT_THAT(visibleAtStart, ElementsAre("Royal"));
}

// One scenario of clicks: Clicks are pressed in order, then Play; VisiblePreview is the only deck
// preview expected visible just before Play.
struct ChoiceCase {
  std::vector<const char*> Clicks;
  std::function<void(Settings&)> Expect;  // applied to the defaults gives the chosen settings
  const char* VisiblePreview;
};

// Toggles clicked twice return to their default, while a radio button clicked twice stays chosen,
// as level-expert clicked twice still gives Expert. Choosing mode-Velmo then mode-Quindora
// restores AcesMode to true.
TEST(OptionsWindow, ChoicesBecomeTheSettingsAndOnlyTheChosenDeckIsPreviewed) {
  const std::vector<ChoiceCase> cases = {
      {{"mode-Velmo"}, [](Settings& s) { s.AcesMode = false; }, "Royal"},
      {{"mode-Velmo", "mode-Quindora"}, [](Settings&) {}, "Royal"},
      {{"slow-animation"}, [](Settings& s) { s.SlowAnimation = true; }, "Royal"},
      {{"slow-animation", "slow-animation"}, [](Settings&) {}, "Royal"},
      {{"deck-Grafop"}, [](Settings& s) { s.DeckName = "Grafop"; }, "Grafop"},
      {{"deck-Camoin"}, [](Settings& s) { s.DeckName = "Camoin"; }, "Camoin"},
      {{"deck-Camoin", "deck-Royal"}, [](Settings&) {}, "Royal"},
      {{"show-guides"}, [](Settings& s) { s.Guides = true; }, "Royal"},
      {{"show-guides", "show-guides"}, [](Settings&) {}, "Royal"},
      {{"level-strong"}, [](Settings& s) { s.Level = AiLevel::Strong; }, "Royal"},
      {{"level-expert"}, [](Settings& s) { s.Level = AiLevel::Expert; }, "Royal"},
      {{"level-expert", "level-expert"}, [](Settings& s) { s.Level = AiLevel::Expert; }, "Royal"},
      {{"level-expert", "level-normal"}, [](Settings&) {}, "Royal"},
      {{"mode-Velmo", "level-strong"},
       [](Settings& s) {
         s.AcesMode = false;
         s.Level = AiLevel::Strong;
       },
       "Royal"},
      {{"deck-Grafop", "deck-Grafop", "mode-Velmo", "slow-animation"},
       [](Settings& s) {
         s.DeckName = "Grafop";
         s.AcesMode = false;
         s.SlowAnimation = true;
       },
       "Grafop"},
  };
  for (const ChoiceCase& c : cases) {
    // Names the failing case by its list of clicks, since every case runs in the same loop.
    SCOPED_TRACE(::testing::PrintToString(c.Clicks));
    std::vector<std::string> visible;
    const OptionsWindowResult result = Drive(Settings{}, [&](GtkWidget* window) {
      for (const char* name : c.Clicks) Click(window, name);
      visible = VisiblePreviews(window);
      Click(window, "play");
    });
    ASSERT_EQ(result.How, Ending::Play);
    // The expected settings start from a fresh Settings and receive only the case's changes;
    // comparing whole Settings also catches any field changed by mistake.
    Settings expected;
    c.Expect(expected);
    EXPECT_EQ(result.Chosen, expected);
    EXPECT_THAT(visible, ElementsAre(c.VisiblePreview));
  }
}

// Seed, Demo, PackPath and Mute have no widget here and must come back unchanged, while deck,
// mode, animation, level and guides must preset their widgets; the equality below checks both at
// once.
TEST(OptionsWindow, CommandLineDefaultsPresetTheChoicesAndPassThrough) {
  Settings defaults;
  defaults.DeckName = "Camoin";
  defaults.AcesMode = false;
  defaults.SlowAnimation = true;
  defaults.FullScreen = false;
  defaults.Seed = 1234;
  defaults.Demo = true;
  defaults.PackPath = "/somewhere/res078.pak";
  defaults.Guides = true;
  defaults.Mute = true;
  defaults.Level = AiLevel::Expert;
  std::vector<std::string> visible;
  bool expertChosen = false;
  const OptionsWindowResult result = Drive(defaults, [&](GtkWidget* window) {
    visible = VisiblePreviews(window);
    // Reads the radio button itself, so the check shows the widget was preset, not just that Level
    // passed through.
    expertChosen = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Get(window, "level-expert")));
    Click(window, "play");
  });
  ASSERT_EQ(result.How, Ending::Play);
  EXPECT_EQ(result.Chosen, defaults);
  EXPECT_THAT(visible, ElementsAre("Camoin"));
  EXPECT_TRUE(expertChosen);
}

// Page 5 of the notebook is the Options tab, per the tab order checked elsewhere. A level widget
// absent from that page or not a radio button is skipped, so it is left out of onOptionsTab and
// the list check fails.
TEST(OptionsWindow, TheLevelIsAChoiceOfThreeOnTheOptionsTabNormalByDefault) {
  std::vector<std::string> onOptionsTab;
  std::vector<std::string> chosen;
  Drive(Settings{}, [&](GtkWidget* window) {
    GtkNotebook* notebook = GTK_NOTEBOOK(Get(window, "SSTab1"));
    GtkWidget* options = gtk_notebook_get_nth_page(notebook, 5);
    for (const char* name : {"level-normal", "level-strong", "level-expert"}) {
      GtkWidget* button = FindWidget(options, name);
      if (button == nullptr || !GTK_IS_RADIO_BUTTON(button)) continue;
      onOptionsTab.emplace_back(name);
      if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button))) chosen.emplace_back(name);
    }
    Click(window, "exit");
  });
  EXPECT_THAT(onOptionsTab, ElementsAre("level-normal", "level-strong", "level-expert"));
  EXPECT_THAT(chosen, ElementsAre("level-normal"));
}

// Each way of ending, by button, by close box, or after making choices, must give Quit rather than
// Play.
TEST(OptionsWindow, ExitAndTheCloseBoxEndTheProgram) {
  const std::vector<std::function<void(GtkWidget*)>> endings = {
      [](GtkWidget* window) { Click(window, "exit"); },
      [](GtkWidget* window) { gtk_window_close(GTK_WINDOW(window)); },
      [](GtkWidget* window) {
        Click(window, "deck-Grafop");  // choices made before closing do not matter
        gtk_window_close(GTK_WINDOW(window));
      },
  };
  for (std::size_t i = 0; i < endings.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Drive(Settings{}, endings[i]).How, Ending::Quit);
  }
}

// After each ending, every toplevel left must be hidden and none may be named frmStartup; no
// pending events may remain to leak into the next test.
TEST(OptionsWindow, IsGoneWithNothingPendingWhenItReturns) {
  for (const char* button : {"play", "exit"}) {
    Drive(Settings{}, [&](GtkWidget* window) { Click(window, button); });
    // GTK keeps a hidden tooltip window of its own; no window of ours may stay, shown or not.
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next) {
      EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(w->data))) << G_OBJECT_TYPE_NAME(w->data);
      EXPECT_STRNE(gtk_widget_get_name(GTK_WIDGET(w->data)), "frmStartup");
    }
    g_list_free(windows);
    EXPECT_FALSE(gtk_events_pending()) << "after " << button;
  }
}

// visited starts true so that a rules-link that is not a link button also fails the final check.
// The ShowInformation hook records the notice text in place of showing a box.
TEST(OptionsWindow, LinkShowsTheNoticeAndOpensNothing) {
  std::vector<std::string> shown;
  OptionsWindowHooks hooks;
  hooks.ShowInformation = [&](const std::string& text) { shown.push_back(text); };
  bool visited = true;
  const OptionsWindowResult result = Drive(
      Settings{},
      [&](GtkWidget* window) {
        GtkWidget* link = Get(window, "rules-link");
        EXPECT_TRUE(GTK_IS_LINK_BUTTON(link));
        if (GTK_IS_LINK_BUTTON(link)) {
          gtk_button_clicked(GTK_BUTTON(link));
          // The link button's own handler would show the page and mark the link visited.
          visited = gtk_link_button_get_visited(GTK_LINK_BUTTON(link));
        }
        Click(window, "exit");
      },
      {}, hooks);
  EXPECT_EQ(result.How, Ending::Quit);
  EXPECT_THAT(shown, ElementsAre("Please use your installed Web browser to view this page."));
  EXPECT_FALSE(visited);
}

// Seen.Type stays -1 if no message box is found, so the type check then fails.
TEST(OptionsWindow, NoticeIsAnInformationBox) {
  struct Seen {
    int Type = -1;
    std::string Text;
  } seen;
  const OptionsWindowResult result = Drive(Settings{}, [&](GtkWidget* window) {
    // The box runs its own loop; answer it from there.
    g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
          GList* windows = gtk_window_list_toplevels();
          for (GList* w = windows; w != nullptr; w = w->next) {
            if (!GTK_IS_MESSAGE_DIALOG(w->data)) continue;
            auto* s = static_cast<Seen*>(data);
            GtkMessageType type;
            gchar* text = nullptr;
            // The "text" property comes back as a newly allocated copy, freed right after it is
            // stored.
            g_object_get(w->data, "message-type", &type, "text", &text, nullptr);
            s->Type = type;
            s->Text = text != nullptr ? text : "";
            g_free(text);
            gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_OK);
          }
          g_list_free(windows);
          return G_SOURCE_REMOVE;
        },
        &seen);
    Click(window, "rules-link");
    Click(window, "exit");
  });
  EXPECT_EQ(result.How, Ending::Quit);
  EXPECT_EQ(seen.Type, GTK_MESSAGE_INFO);
  EXPECT_EQ(seen.Text, "Please use your installed Web browser to view this page.");
}

// Each pair maps a widget name to its exact caption, compared character for character, trailing
// spaces included.
TEST(OptionsWindow, ShowsItsTextsExactly) {
  const std::vector<std::pair<const char*, const char*>> texts = {
      {"deck-Royal", "Royal: Latin-suited cards, Sicily pattern"},
      {"deck-Grafop", "Grafop: Latin-suited cards, Roman pattern"},
      {"deck-Camoin", "Camoin: Latin-suited cards, Tuscan pattern"},
      {"deck-description-Royal", "Latin-suited deck (Sicily pattern)."},
      {"deck-description-Grafop", "Latin-suited deck (Roman pattern)."},
      {"deck-description-Camoin", "Latin-suited deck (Toscane pattern)."},
      {"keys-0", "Use the ESCAPE key to exit the game."},
      {"keys-1", "Pressing the key P at any time pauses the game. Press again to resume."},
      {"keys-2",
       "Use mouse left button click to drop a card from your hand when it is your turn. If the card can make "
       "a "
       "capture, use left-click on the cards you wish to capture (right-clicking on selected cards deselects "
       "them). If the card you have dropped cannot make any capture, the play passes automatically to the "
       "next "
       "player."},
      {"mode-Quindora", "Quindora"},
      {"mode-Velmo", "Velmo "},
      {"mode-Quindora-help", "Aces capture all the layout cards."},
      {"mode-Velmo-help", "Standard game, where aces do not have any special ability."},
      {"slow-animation", "Slow animation"},
      {"slow-animation-help", "Click for slower and finer card animation. Useful in faster computers."},
      {"show-guides", "Show guides on the table"},
      {"level-normal", "Normal computer players"},
      {"level-normal-help",
       "Every computer player weighs the cards on the table and plays its best move of the moment."},
      {"level-strong", "Stronger computer players"},
      {"level-strong-help",
       "Every computer player thinks ahead over the cards it cannot see, and plays to win the hand and the "
       "match."},
      {"level-expert", "Expert computer players"},
      {"level-expert-help",
       "As the stronger players, and every computer player also reads the cards played this round for what "
       "they tell of the hands it cannot see."},
      {"exit", "Exit"},
      {"version", "Version 2.0.0"},
  };
  // Collected inside drive and checked after the window has closed.
  std::vector<std::string> tabs;
  std::string title, licence, rules;
  int page = -1;
  Drive(Settings{}, [&](GtkWidget* window) {
    title = gtk_window_get_title(GTK_WINDOW(window));
    GtkNotebook* notebook = GTK_NOTEBOOK(Get(window, "SSTab1"));
    // The window must open on its first tab, page 0.
    page = gtk_notebook_get_current_page(notebook);
    for (int i = 0; i < gtk_notebook_get_n_pages(notebook); ++i) {
      // Reads each page's tab caption in order, giving the seven names checked below.
      tabs.emplace_back(gtk_notebook_get_tab_label_text(notebook, gtk_notebook_get_nth_page(notebook, i)));
    }
    for (const auto& [name, text] : texts) {
      if (GtkWidget* widget = Get(window, name)) {
        EXPECT_EQ(LabelText(widget), text) << name;
      }
    }
    licence = TextViewText(Get(window, "licence-text"));
    rules = TextViewText(Get(window, "rules-text"));
    // Both text views must be read-only for the player.
    EXPECT_FALSE(gtk_text_view_get_editable(GTK_TEXT_VIEW(Get(window, "rules-text"))));
    EXPECT_FALSE(gtk_text_view_get_editable(GTK_TEXT_VIEW(Get(window, "licence-text"))));
    Click(window, "exit");
  });
  EXPECT_EQ(title, "Quindora");
  EXPECT_THAT(tabs,
              ElementsAre("Deck", "Keys", "Rules", "Credits", "Licence", "Options", "Play with others"));
  EXPECT_EQ(page, 0);
  EXPECT_THAT(licence, ::testing::StartsWith("MIT License\n\nCopyright (c) 2026 The Quindora developers\n"));
  EXPECT_THAT(rules, ::testing::HasSubstr("seven of coins"));
  EXPECT_THAT(rules, ::testing::Not(::testing::HasSubstr("diamond"))) << "the cards show coins";
  // The licence's hard-wrapped lines come as whole paragraphs, which the view wraps at its own width:
  // every line of text is followed by a blank line or the end.
  std::size_t start = 0;
  // Each non-empty line must be followed by a blank line or end the text. For "MIT
  // License\n\nCopyright", the line ends at index 11 and index 12 is another newline, so it
  // passes; blank lines themselves are skipped, and a final line without a newline ends the loop.
  while (start < licence.size()) {
    const std::size_t end = licence.find('\n', start);
    if (end == std::string::npos) break;
    if (end > start) {
      EXPECT_TRUE(end + 1 == licence.size() || licence[end + 1] == '\n')
          << "a paragraph broken after: " << licence.substr(start, end - start);
    }
    start = end + 1;
  }
  EXPECT_THAT(licence, ::testing::HasSubstr("a copy of this software and associated documentation files"));
}

// Escape closes the window as its close box does: the program ends.
TEST(OptionsWindow, EscapeClosesTheWindow) {
  // Builds a key press for Escape by hand and delivers it straight to the window with
  // gtk_widget_event, with no real keyboard involved.
  const OptionsWindowResult result = Drive(Settings{}, [&](GtkWidget* window) {
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    // The event's GdkWindow is referenced because gdk_event_free releases that reference along
    // with the event.
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
    event->key.keyval = GDK_KEY_Escape;
    gtk_widget_event(window, event);
    gdk_event_free(event);
  });
  EXPECT_EQ(result.How, Ending::Quit);
}

// The rules link names the README that lies with the running program, at its rules section: here the
// build folder's link to the source's README, beside the test program as beside the game.
TEST(OptionsWindow, TheRulesLinkNamesTheReadmeThatIsThere) {
  // The link's URI and caption must both name the README beside the running binary.
  std::string uri, caption;
  Drive(Settings{}, [&](GtkWidget* window) {
    if (GtkWidget* link = Get(window, "rules-link")) {
      uri = gtk_link_button_get_uri(GTK_LINK_BUTTON(link));
      caption = gtk_button_get_label(GTK_BUTTON(link));
    }
    Click(window, "exit");
  });
  // /proc/self/exe is the link to the running test binary, so its folder is where the README is
  // expected.
  const std::filesystem::path readme = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "README.md";
  ASSERT_TRUE(std::filesystem::is_regular_file(readme)) << "the build links the README into its folder";
  EXPECT_EQ(uri, "file://" + readme.string() + "#rules");
  EXPECT_EQ(caption, "The rules in the README: " + readme.string() + ", section \"Rules\"");
}

// The Keys tab keeps its three texts first and lists the keys added to the game below them; the
// guides' box comes after the Options tab's own choices, unchecked.
TEST(OptionsWindow, NewKeysAndTheGuidesBoxComeBelowTheDescribedOnes) {
  // keysTab and optionsTab list the child names of the boxes holding keys-0 and slow-animation, in
  // packing order.
  std::vector<std::string> keysTab, optionsTab;
  std::string moreKeys;
  bool guidesChecked = true;
  // Returns the names of a container's direct children in order; gtk_container_get_children gives
  // a new list, freed after reading.
  const auto names = [](GtkWidget* page) {
    std::vector<std::string> out;
    GList* children = gtk_container_get_children(GTK_CONTAINER(page));
    for (GList* c = children; c != nullptr; c = c->next)
      out.emplace_back(gtk_widget_get_name(GTK_WIDGET(c->data)));
    g_list_free(children);
    return out;
  };
  Drive(Settings{}, [&](GtkWidget* window) {
    keysTab = names(gtk_widget_get_parent(Get(window, "keys-0")));
    optionsTab = names(gtk_widget_get_parent(Get(window, "slow-animation")));
    moreKeys = LabelText(Get(window, "keys-more"));
    guidesChecked = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Get(window, "show-guides")));
    Click(window, "exit");
  });
  ASSERT_GE(keysTab.size(), 4u);
  EXPECT_THAT(std::vector<std::string>(keysTab.begin(), keysTab.begin() + 4),
              ElementsAre("keys-0", "keys-1", "keys-2", "keys-more"));
  // "H ", "G ", "M " and "F1 " include a space, so each matches only that letter followed by a
  // space and not, say, F11 for F1.
  for (const char* key : {"Enter", "Space", "Tab", "H ", "G ", "M ", "F11", "Alt+Enter", "F1 "}) {
    EXPECT_THAT(moreKeys, ::testing::HasSubstr(key));
  }
  // Both are iterators into optionsTab; if slow-animation-help is absent, slow equals end and the
  // ordering check fails.
  const auto slow = std::find(optionsTab.begin(), optionsTab.end(), "slow-animation-help");
  const auto guides = std::find(optionsTab.begin(), optionsTab.end(), "show-guides");
  EXPECT_LT(slow, guides);
  EXPECT_NE(guides, optionsTab.end());
  EXPECT_FALSE(guidesChecked);
}

// A 10 x 10 face: the top half the transparent magenta, the bottom half red.
RgbImage HalfKeyedFace() {
  RgbImage face{10, 10, {}};
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      const bool keyed = y < 5;
      face.Pixels.insert(face.Pixels.end(), {255, 0, static_cast<std::uint8_t>(keyed ? 255 : 0)});
    }
  }
  return face;
}

// -1 values mean the preview had no pixbuf, or one without alpha, so nothing was read.
struct PixbufLook {
  int Width = 0, Height = 0;
  int TopAlpha = -1;                              // middle of the top row of the first card
  std::array<int, 4> BottomRgba{-1, -1, -1, -1};  // middle of the bottom row of the first card
};

// Samples the preview at column 20, two rows from the top and three from the bottom, four bytes
// per pixel since alpha is required. With height 151 and width 241, the second card starts at 241
// - 151 = 90, so column 20 lies on the first card only.
PixbufLook Look(GtkWidget* image) {
  PixbufLook look;
  GdkPixbuf* pixbuf = gtk_image_get_pixbuf(GTK_IMAGE(image));
  if (pixbuf == nullptr || !gdk_pixbuf_get_has_alpha(pixbuf)) return look;
  look.Width = gdk_pixbuf_get_width(pixbuf);
  look.Height = gdk_pixbuf_get_height(pixbuf);
  const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const int x = 20;
  look.TopAlpha = pixels[2 * stride + x * 4 + 3];
  const guchar* bottom = pixels + (look.Height - 3) * stride + x * 4;
  look.BottomRgba = {bottom[0], bottom[1], bottom[2], bottom[3]};
  return look;
}

TEST(OptionsWindow, PreviewsShowTheGivenFacesOrAPlaceholder) {
  // Royal gets two usable faces, Grafop none, and Camoin a face of 299 bytes where 300 are needed.
  DeckPreviews previews;
  previews["Royal"] = {HalfKeyedFace(), HalfKeyedFace()};
  previews["Camoin"] = {RgbImage{10, 10, std::vector<std::uint8_t>(299)}};  // one byte short: unusable
  std::map<std::string, PixbufLook> looks;
  Drive(
      Settings{},
      [&](GtkWidget* window) {
        for (const char* deck : {"Royal", "Grafop", "Camoin"}) {
          looks[deck] = Look(Get(window, ("preview-" + std::string(deck)).c_str()));
        }
        Click(window, "exit");
      },
      previews);
  const PixbufLook& royal = looks["Royal"];
  // The faces are scaled to 151 rows, and the second card adds 151 * 3 / 5 = 90 columns, giving
  // 241.
  EXPECT_EQ(royal.Height, 151);
  EXPECT_EQ(royal.Width, 151 + 151 * 3 / 5) << "two cards, the second over the first's right part";
  EXPECT_EQ(royal.TopAlpha, 0) << "magenta is transparent";
  EXPECT_EQ(royal.BottomRgba, (std::array<int, 4>{255, 0, 0, 255}));
  // No faces and unusable faces look alike: the placeholder.
  EXPECT_GT(looks["Grafop"].Width, 0);
  EXPECT_EQ(looks["Grafop"].Width, looks["Camoin"].Width);
  EXPECT_EQ(looks["Grafop"].Height, 151);
  EXPECT_NE(looks["Grafop"].BottomRgba, royal.BottomRgba);
}

TEST(OptionsWindowDeathTest, WithoutADisplayItSaysSoInsteadOfFailing) {
  // The threadsafe style re-runs the test binary for the child, so unsetting DISPLAY and
  // WAYLAND_DISPLAY affects only a fresh process, and the parent keeps its display.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child exits with 3 only if the window reported NoDisplay with a non-empty message and 4
  // otherwise, so a crash or a hang also fails.
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        const OptionsWindowResult result = ShowOptionsWindow(Settings{}, {});
        std::exit(result.How == Ending::NoDisplay && !result.Error.empty() ? 3 : 4);
      },
      ::testing::ExitedWithCode(3), "");
}

// Numbers the game prints later (a simulation's JSON lines, the frame rate) must keep their decimal point.
TEST(OptionsWindowDeathTest, LeavesTheProgramsLocaleAlone) {
  // C programs start in the "C" locale; with LC_ALL=C.UTF-8 in the environment, the query still
  // answering "C" shows that showing the window did not take the locale from the environment.
  // OnShown destroys the window at once, so it ends as Quit.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("LC_ALL", "C.UTF-8", 1);
        OptionsWindowHooks hooks;
        hooks.OnShown = [](void* window) { gtk_widget_destroy(GTK_WIDGET(window)); };
        const OptionsWindowResult result = ShowOptionsWindow(Settings{}, {}, hooks);
        const bool unchanged = std::strcmp(std::setlocale(LC_ALL, nullptr), "C") == 0;
        std::exit(result.How == Ending::Quit && unchanged ? 3 : 4);
      },
      ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace quindora

namespace quindora {
namespace {

// The "Play with others" tab: which settings its two buttons yield, what it says in the window, and
// the search for tables that starts only with the tab.

class FixedBrowser : public LanBrowser {
 public:
  // A LanBrowser that returns the given tables on every call and always reports the same Changes
  // value.
  explicit FixedBrowser(std::vector<LanTable> tables) : tables_(std::move(tables)) {}
  std::vector<LanTable> Tables() const override { return tables_; }
  std::uint64_t Changes() const override { return 1; }

 private:
  std::vector<LanTable> tables_;
};

// Sets an entry's text as typing would; an absent entry is skipped after Get has recorded its
// failure.
void SetText(GtkWidget* window, const char* name, const char* text) {
  if (GtkWidget* entry = Get(window, name)) gtk_entry_set_text(GTK_ENTRY(entry), text);
}

void SetPort(GtkWidget* window, const char* name, int port) {
  if (GtkWidget* spin = Get(window, name)) gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), port);
}

// Page 6 is the "Play with others" tab, the seventh of the tab names checked earlier.
void ShowNetworkTab(GtkWidget* window) {
  gtk_notebook_set_current_page(GTK_NOTEBOOK(Get(window, "SSTab1")), 6);
}

// Gives the tab a browser with no tables through the StartBrowser hook, so each network test
// controls what the tab finds.
OptionsWindowHooks NoTablesAround() {
  OptionsWindowHooks hooks;
  hooks.StartBrowser = [](std::string&) { return std::make_unique<FixedBrowser>(std::vector<LanTable>{}); };
  return hooks;
}

// What names the case for SCOPED_TRACE; Expect receives the defaults' Network part and sets only
// the fields the case changes.
struct NetCase {
  const char* What;
  std::function<void(GtkWidget*)> Fill;  // sets the fields and presses a button
  std::function<void(Settings::Network&)> Expect;
};

// The cases show the window's clean-up: codes lose surrounding spaces, "host:port" and "[v6]:port"
// split off a port that wins over the port field, and a bare IPv6 address keeps the field's port.
// A name drops characters such as the euro sign and the playing-card symbol, then keeps 16: "Zoë
// the Great Pl" is 3 + 1 + 3 + 1 + 5 + 1 + 2 = 16 characters.
TEST(PlayWithOthersTab, ButtonsEndTheWindowWithTheTableToHostOrJoin) {
  const std::vector<NetCase> cases = {
      {"host with the defaults", [](GtkWidget* w) { Click(w, "host-table"); },
       [](Settings::Network& n) { n.Role = NetRole::Host; }},
      {"host on another port with a code and a name",
       [](GtkWidget* w) {
         SetPort(w, "host-port", 5000);
         SetText(w, "host-code", "  ab12cd ");
         SetText(w, "net-name", "Ada");
         Click(w, "host-table");
       },
       [](Settings::Network& n) {
         n.Role = NetRole::Host;
         n.Port = 5000;
         n.Code = "ab12cd";
         n.Name = "Ada";
       }},
      {"join by address",
       [](GtkWidget* w) {
         SetText(w, "join-address", "192.168.1.20");
         SetText(w, "join-code", "XY12ZZ");
         SetText(w, "net-name", "Bob");
         Click(w, "join-table");
       },
       [](Settings::Network& n) {
         n.Role = NetRole::Join;
         n.Address = "192.168.1.20";
         n.Code = "XY12ZZ";
         n.Name = "Bob";
       }},
      {"a port typed with the address wins over the port field",
       [](GtkWidget* w) {
         SetText(w, "join-address", "cards.example:5000");
         SetText(w, "join-code", "c");
         Click(w, "join-table");
       },
       [](Settings::Network& n) {
         n.Role = NetRole::Join;
         n.Address = "cards.example";
         n.Port = 5000;
         n.Code = "c";
       }},
      {"an IPv6 address with a port, in brackets",
       [](GtkWidget* w) {
         SetText(w, "join-address", "[::1]:6000");
         SetText(w, "join-code", "c");
         Click(w, "join-table");
       },
       [](Settings::Network& n) {
         n.Role = NetRole::Join;
         n.Address = "::1";
         n.Port = 6000;
         n.Code = "c";
       }},
      {"an IPv6 address alone keeps the port field",
       [](GtkWidget* w) {
         SetText(w, "join-address", "fe80::1");
         SetPort(w, "join-port", 4000);
         SetText(w, "join-code", "c");
         Click(w, "join-table");
       },
       [](Settings::Network& n) {
         n.Role = NetRole::Join;
         n.Address = "fe80::1";
         n.Port = 4000;
         n.Code = "c";
       }},
      {"Enter in the join code joins",
       [](GtkWidget* w) {
         SetText(w, "join-address", "192.168.1.20");
         SetText(w, "join-code", "XY12ZZ");
         // Activating the entry stands for pressing Enter in it.
         gtk_widget_activate(Get(w, "join-code"));
       },
       [](Settings::Network& n) {
         n.Role = NetRole::Join;
         n.Address = "192.168.1.20";
         n.Code = "XY12ZZ";
       }},
      {"Enter in the host code hosts",
       [](GtkWidget* w) {
         SetText(w, "host-code", "ab12cd");
         gtk_widget_activate(Get(w, "host-code"));
       },
       [](Settings::Network& n) {
         n.Role = NetRole::Host;
         n.Code = "ab12cd";
       }},
      {"a name keeps only what the game's fonts draw, 16 characters at most",
       [](GtkWidget* w) {
         SetText(w, "net-name", "Zo\u00eb \u20ac\U0001F0A1the Great Player!");
         Click(w, "host-table");
       },
       [](Settings::Network& n) {
         n.Role = NetRole::Host;
         n.Name = "Zo\u00eb the Great Pl";
       }},
      {"tabs and line breaks pasted into a name go",
       [](GtkWidget* w) {
         SetText(w, "net-name", "\tAda\nLovelace");
         Click(w, "host-table");
       },
       [](Settings::Network& n) {
         n.Role = NetRole::Host;
         n.Name = "AdaLovelace";
       }},
  };
  for (const NetCase& c : cases) {
    SCOPED_TRACE(c.What);
    Settings defaults;
    defaults.DeckName = "Grafop";  // the other choices pass through
    const OptionsWindowResult result = Drive(
        defaults,
        [&](GtkWidget* window) {
          ShowNetworkTab(window);
          c.Fill(window);
        },
        {}, NoTablesAround());
    ASSERT_EQ(result.How, Ending::Play);
    // Only Net may differ from the defaults; comparing whole Settings shows the deck and other
    // choices passed through.
    Settings expected = defaults;
    c.Expect(expected.Net);
    EXPECT_EQ(result.Chosen, expected);
  }
}

// An empty or spaces-only address, or an empty code, must refuse the join with a message in
// net-message and leave the window open, so Exit still gives Quit.
TEST(PlayWithOthersTab, AMissingAddressOrCodeIsSaidInTheWindow) {
  struct Case {
    const char* Address;
    const char* Code;
    const char* Message;
  };
  const Case cases[] = {
      {"", "XY12ZZ", "Enter the address of the table to join, or choose a table above."},
      {"  ", "XY12ZZ", "Enter the address of the table to join, or choose a table above."},
      {"192.168.1.20", "", "Enter the table's code: the host's game shows it."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    std::string message;
    const OptionsWindowResult result = Drive(
        Settings{},
        [&](GtkWidget* window) {
          ShowNetworkTab(window);
          SetText(window, "join-address", c.Address);
          SetText(window, "join-code", c.Code);
          Click(window, "join-table");
          message = LabelText(Get(window, "net-message"));
          Click(window, "exit");  // still open: the refused join did not end it
        },
        {}, NoTablesAround());
    EXPECT_EQ(result.How, Ending::Quit);
    EXPECT_EQ(message, c.Message);
  }
}

// Gives an empty string when the entry is absent, after Get has recorded the failure.
std::string EntryText(GtkWidget* window, const char* name) {
  GtkWidget* entry = Get(window, name);
  return entry != nullptr ? gtk_entry_get_text(GTK_ENTRY(entry)) : "";
}

// Gives -1 when the spin button is absent, a value no port field holds.
int PortValue(GtkWidget* window, const char* name) {
  GtkWidget* spin = Get(window, name);
  return spin != nullptr ? gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(spin)) : -1;
}

// A join from the window that could not be had brings the window back on its seventh tab, every field as
// the player typed it (not as the join cleaned it up) and the reason beside them; joining from there
// again asks for the same table.
TEST(PlayWithOthersTab, AJoinThatFailedComesBackWithEveryFieldAsTypedAndTheReason) {
  Settings defaults;
  defaults.DeckName = "Camoin";
  const OptionsWindowResult first = Drive(
      defaults,
      [&](GtkWidget* window) {
        ShowNetworkTab(window);
        SetText(window, "net-name", "Ada");
        SetPort(window, "host-port", 5100);
        SetText(window, "host-code", "HOSTME");
        SetText(window, "join-address", " 127.0.0.1:47199 ");
        SetPort(window, "join-port", 4000);
        SetText(window, "join-code", "wrong1 ");
        Click(window, "join-table");
      },
      {}, NoTablesAround());
  ASSERT_EQ(first.How, Ending::Play);
  EXPECT_EQ(first.Form, (PlayWithOthersForm{"Ada", 5100, "HOSTME", " 127.0.0.1:47199 ", 4000, "wrong1 "}));

  // Shows the window again with the form as typed and the reason for the failure, the way a caller
  // does after a join failed.
  const OptionsWindowAgain again{first.Form, "No answer from 127.0.0.1:47199."};
  int page = -1;
  bool joinFocused = false;
  std::string message;
  PlayWithOthersForm shown;
  // The first result's settings serve as the defaults here, so the deck chosen before, Camoin,
  // must survive the second showing.
  const OptionsWindowResult second = Drive(
      first.Chosen,
      [&](GtkWidget* window) {
        page = gtk_notebook_get_current_page(GTK_NOTEBOOK(Get(window, "SSTab1")));
        // Focus must rest on the join button, so pressing Enter retries the same table.
        joinFocused = gtk_window_get_focus(GTK_WINDOW(window)) == Get(window, "join-table");
        message = LabelText(Get(window, "net-message"));
        shown = {EntryText(window, "net-name"),     PortValue(window, "host-port"), EntryText(window, "host-code"),
                 EntryText(window, "join-address"), PortValue(window, "join-port"), EntryText(window, "join-code")};
        Click(window, "join-table");
      },
      {}, NoTablesAround(), &again);
  EXPECT_EQ(page, 6);
  EXPECT_TRUE(joinFocused);
  EXPECT_EQ(message, "No answer from 127.0.0.1:47199.");
  EXPECT_EQ(shown, first.Form);
  ASSERT_EQ(second.How, Ending::Play);
  EXPECT_EQ(second.Chosen, first.Chosen);  // the same table, and the deck chosen before
  EXPECT_EQ(second.Chosen.DeckName, "Camoin");
  EXPECT_EQ(second.Form, first.Form);
}

// Nothing of the network starts with the window: the search begins when the tab is first shown, and
// choosing a table found fills in where to join it.
TEST(PlayWithOthersTab, TheSearchStartsWithTheTabAndAFoundTableFillsTheFields) {
  // Each LanTable gives a name, a host, an address, a port and key-value pairs; the window's row
  // shows the "free" value as free seats.
  LanTable ada{"Quindora table of Ada", "ada.local", "192.168.1.20", 47078, {{"free", "3"}, {"proto", "1"}}};
  LanTable bob{"Quindora table of Bob", "bob.local", "192.168.1.31", 5000, {{"free", "1"}, {"proto", "1"}}};
  int searches = 0;
  OptionsWindowHooks hooks;
  hooks.StartBrowser = [&](std::string&) {
    ++searches;
    return std::make_unique<FixedBrowser>(std::vector<LanTable>{ada, bob});
  };
  // The test switches to Options, to the network tab, back to the first tab and to the network tab
  // again: no search may start before the network tab is first shown, and returning to it must not
  // start a second one.
  int searchesBeforeTab = -1;
  std::vector<std::string> rows;
  std::string status;
  const OptionsWindowResult result = Drive(
      Settings{},
      [&](GtkWidget* window) {
        GtkNotebook* notebook = GTK_NOTEBOOK(Get(window, "SSTab1"));
        gtk_notebook_set_current_page(notebook, 5);
        searchesBeforeTab = searches;
        ShowNetworkTab(window);
        gtk_notebook_set_current_page(notebook, 0);
        ShowNetworkTab(window);
        GtkListBox* list = GTK_LIST_BOX(Get(window, "lan-tables"));
        // Reads each row's label until gtk_list_box_get_row_at_index returns null past the last
        // row.
        for (int i = 0; GtkListBoxRow* row = gtk_list_box_get_row_at_index(list, i); ++i) {
          rows.push_back(LabelText(gtk_bin_get_child(GTK_BIN(row))));
        }
        status = LabelText(Get(window, "lan-status"));
        gtk_list_box_select_row(list, gtk_list_box_get_row_at_index(list, 1));
        SetText(window, "join-code", "XY12ZZ");
        Click(window, "join-table");
      },
      {}, hooks);
  EXPECT_EQ(searchesBeforeTab, 0);
  EXPECT_EQ(searches, 1);
  EXPECT_THAT(rows, ElementsAre("Quindora table of Ada  \u2013  192.168.1.20:47078  \u2013  free seats: 3",
                                "Quindora table of Bob  \u2013  192.168.1.31:5000  \u2013  free seats: 1"));
  EXPECT_EQ(status, "Tables on the local network (choose one to fill in its address):");
  ASSERT_EQ(result.How, Ending::Play);
  EXPECT_EQ(result.Chosen.Net.Role, NetRole::Join);
  EXPECT_EQ(result.Chosen.Net.Address, "192.168.1.31");
  EXPECT_EQ(result.Chosen.Net.Port, 5000);
}

TEST(PlayWithOthersTab, WhereNoTablesCanBeListedItSaysHowToJoin) {
  OptionsWindowHooks hooks;
  // Returning no browser with a notice stands for a network where tables cannot be listed.
  hooks.StartBrowser = [](std::string& notice) -> std::unique_ptr<LanBrowser> {
    notice = "no tables on the local network: Avahi is not running";
    return nullptr;
  };
  std::string status;
  Drive(
      Settings{},
      [&](GtkWidget* window) {
        ShowNetworkTab(window);
        status = LabelText(Get(window, "lan-status"));
        Click(window, "exit");
      },
      {}, hooks);
  // The notice comes back with its first letter raised and a sentence on joining by address
  // appended: "no tables ... not running" becomes "No tables ... not running. A table is joined by
  // its address."
  EXPECT_EQ(
      status,
      "No tables on the local network: Avahi is not running. A table is joined by its address.");
}

}  // namespace
}  // namespace quindora
