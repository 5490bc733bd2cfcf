// The options window (frmStartup): six tabs, the deck, game-mode and animation choices, play and exit,
// and a seventh tab to play with others over the network.
#include "startup/options_window.h"

#include <cairo.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "i18n/i18n.h"
#include "startup/command_line.h"
#include "startup/find_pack.h"
#include "startup/licence_text.h"
#include "startup/play_with_others_tab.h"

namespace quindora {
namespace {

// Deck choices, top to bottom, as the window lists them (kDecks gives each its caption), with the help
// label under each.
struct DeckChoice {
  // Matched against defaults_.DeckName to preset the deck's radio button, and copied into
  // Settings::DeckName when Play is pressed.
  std::string_view DeckName;
  std::string_view Caption;
  // Marked with N_ only; the text is translated with _() when its label is built in DeckTab.
  const char* Description;
};
// Index i here is also the index into deckOption_ and preview_, which both hold three widgets, so
// the three arrays must keep the same length and order.
constexpr std::array<DeckChoice, 3> kDeckChoices = {{
    {kDecks[0].Name, kDecks[0].Caption, N_("Latin-suited deck (Sicily pattern).")},
    {kDecks[1].Name, kDecks[1].Caption, N_("Latin-suited deck (Roman pattern).")},
    {kDecks[2].Name, kDecks[2].Caption, N_("Latin-suited deck (Toscane pattern).")},
}};

// Marked for extraction only; KeysTab translates each text when it builds the tab and names its
// label keys-0 to keys-2 by position.
constexpr std::array<const char*, 3> kKeyHelp = {
    N_("Use the ESCAPE key to exit the game."),
    N_("Pressing the key P at any time pauses the game. Press again to resume."),
    N_("Use mouse left button click to drop a card from your hand when it is your turn. If the card can make a "
    "capture, use left-click on the cards you wish to capture (right-clicking on selected cards deselects "
    "them). If the card you have dropped cannot make any capture, the play passes automatically to the next "
    "player."),
};

// The keys added to the game's own, listed on the Keys tab below its three original texts.
constexpr const char* kMoreKeysHelp =
    N_("More keys: Left and Right (or 1, 2, 3) choose a card of your hand and Enter or Space plays it. In a "
    "capture, the arrow keys (or Tab) choose a table card and Space selects or deselects it. On the score "
    "page, Enter or Space deals the next hand. H shows a hint, G the guides on the table, M turns all sound "
    "off and on, F11 or Alt+Enter switches between full screen and a window, and F1 shows every key.");

// The Options tab's box for the guides, added below the game's own choices.
constexpr const char* kGuidesCaption = N_("Show guides on the table");
constexpr const char* kGuidesHelp =
    N_("Marks whose turn it is and the card just played, shows the match score, the pause and why a chosen sum "
    "is refused. Key G in the game.");

// Shown in place of opening the rules link: OnLinkActivated answers every activation of the link
// button with this notice.
constexpr const char* kBrowserNotice = N_("Please use your installed Web browser to view this page.");

// One translatable block, so translators get the whole rules text at once; it is shown in a
// read-only view that wraps each line to its width.
constexpr const char* kRulesText =
    N_("THE PLAYERS AND THE CARDS\n"
    "Four players in two partnerships: you (bottom left) and your partner (top right) against the two "
    "opponents. The pack has 40 cards: ace to seven and the three court cards of four suits, batons, "
    "coins, cups and swords. Values: ace 1, two to seven as marked, jack 8, queen 9, king 10.\n"
    "\n"
    "THE DEAL\n"
    "Every player gets three cards and four cards are laid face up on the table. When all hands are "
    "empty, three more cards go to every player, until the 40 cards are used: three deals make a hand.\n"
    "\n"
    "PLAYING\n"
    "In turn, every player plays one card. It captures a table card of the same value, or a group of "
    "table cards whose values add up to its own. A single card of equal value must be taken when one lies "
    "on the table: a sum may be taken only when no single card matches. A card that captures nothing stays "
    "on the table.\n"
    "\n"
    "ACES\n"
    "In the Quindora mode (the default) an ace captures every card on the table. In the Velmo mode an ace "
    "is an ordinary card of value 1.\n"
    "\n"
    "SWEEPS\n"
    "Taking every card from the table is a sweep (XERI) and scores a point. A sweep made with the last "
    "card of a hand does not count, and an ace taking the table in the Quindora mode is no sweep.\n"
    "\n"
    "END OF A HAND\n"
    "The cards still on the table go to the side that made the last capture. Then each side scores one "
    "point for each of these:\n"
    "  - Cards: more cards than the other side (21 or more).\n"
    "  - Coins: more coins than the other side (6 or more).\n"
    "  - The seven of coins.\n"
    "  - Prime: the higher prime. A side's prime is the sum, over the four suits, of its best card in "
    "that suit counted as seven 21, six 18, ace 16, five 15, four 14, three 13, two 12, court cards 10; a "
    "suit it holds no card of adds nothing.\n"
    "  - Every sweep.\n"
    "A tie scores for neither side.\n"
    "\n"
    "WINNING\n"
    "A match is won by the side that has more than 20 points after a hand and leads. When both sides pass "
    "20 with the same score, hands are played until one side leads.");

constexpr const char* kRulesSource = N_("Source: the rules as Quindora plays them, written by its developers.");
// The rules are also in the game's README, in its section "Rules".
constexpr const char* kRulesSection = "rules";

// The computer level's choices, each with its help, like every other choice of the Options tab: the
// widget's name, its caption, its help and the level it chooses.
struct LevelChoice {
  // The widget's name; "-help" is appended to it for the name of the help label under the button.
  const char* Name;
  const char* Caption;
  const char* Help;
  // Copied into Settings::Level when its button is the active one at Play.
  AiLevel Level;
};
// The order is the top-to-bottom order of the radio group and the index into levelOption_.
constexpr std::array<LevelChoice, 3> kLevelChoices = {{
    {"level-normal", N_("Normal computer players"),
     N_("Every computer player weighs the cards on the table and plays its best move of the moment."),
     AiLevel::Normal},
    {"level-strong", N_("Stronger computer players"),
     N_("Every computer player thinks ahead over the cards it cannot see, and plays to win the hand and the "
     "match."),
     AiLevel::Strong},
    {"level-expert", N_("Expert computer players"),
     N_("As the stronger players, and every computer player also reads the cards played this round for what "
     "they tell of the hands it cannot see."),
     AiLevel::Expert},
}};

// One label per entry, named credits-0 to credits-5; the first line gets a 12 pixel gap below it
// as the heading.
constexpr std::array<const char*, 6> kCredits = {
    "Quindora",
    N_("Programming: the Quindora developers"),
    N_("Card faces, table, fonts and pointer: drawn in code with cairo"),
    N_("Sounds: synthesised by our pack builder"),
    N_("Built with SDL2, libjpeg, zlib, GTK 3 and cairo"),
    N_("Thanks to everyone who plays it and reports faults."),
};

constexpr const char* kCreditLine =
    N_("Quindora \u00a9 2026 The Quindora developers \u2013 free software (MIT licence)");

// The tabs' order: the seventh is "Play with others".
constexpr int kPlayWithOthersPage = 6;

// Preview pictures are drawn at the cards' own height.
constexpr int kPreviewHeight = 151;
// At most this many faces make a fan; usable faces beyond the fourth are ignored.
constexpr int kMaxPreviewFaces = 4;
// Upper bound on either side of a face, in pixels; with it, Width*Height*3 in IsUsable stays at
// most 2048*2048*3 bytes, about 12.6 million.
constexpr int kMaxFaceSide = 2048;

// A face is drawn only with positive sides within the bound and exactly three bytes per pixel; a
// 91x151 face, for example, needs 41223 bytes.
bool IsUsable(const RgbImage& face) {
  return face.Width > 0 && face.Height > 0 && face.Width <= kMaxFaceSide && face.Height <= kMaxFaceSide &&
         face.Pixels.size() == static_cast<std::size_t>(face.Width) * face.Height * 3;
}

// The transparent colour of the game's pictures is RGB565 0xF81F; only that exact colour is keyed out.
bool IsKeyColour(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Compares only the bits an RGB565 pixel keeps: the top five of red and blue and the top six of
  // green. So (255, 3, 248) is keyed out, while (255, 4, 255) is not.
  return (r >> 3) == 31 && (g >> 2) == 0 && (b >> 3) == 31;
}

// Converts packed RGB into a new RGBA pixbuf that the caller owns and must unref; nullptr when the
// pixbuf cannot be allocated.
GdkPixbuf* PixbufFromFace(const RgbImage& face) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, face.Width, face.Height);
  if (pixbuf == nullptr) return nullptr;
  // The row stride may be larger than Width*4, so each output row is addressed by it rather than
  // by the width.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* rows = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < face.Height; ++y) {
    // Input rows are packed with no padding: row y starts at byte y*Width*3.
    const std::uint8_t* in = face.Pixels.data() + static_cast<std::size_t>(y) * face.Width * 3;
    guchar* out = rows + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < face.Width; ++x, in += 3, out += 4) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      // The key colour becomes fully transparent and every other pixel fully opaque.
      out[3] = IsKeyColour(in[0], in[1], in[2]) ? 0 : 255;
    }
  }
  return pixbuf;
}

// A fan of the given faces, each scaled to the preview height; nullptr when none is usable.
GdkPixbuf* FanOfFaces(const std::vector<RgbImage>& faces) {
  std::vector<const RgbImage*> usable;
  for (const RgbImage& face : faces) {
    // Unusable faces are skipped without taking a place, so a broken face does not use up one of
    // the four.
    if (IsUsable(face) && usable.size() < kMaxPreviewFaces) usable.push_back(&face);
  }
  // The caller then falls back to PlaceholderPreview.
  if (usable.empty()) return nullptr;

  std::vector<int> widths;
  for (const RgbImage* face : usable) {
    // The width that keeps the aspect ratio at 151 pixels high, at least 1; a 100x200 face, for
    // example, gives lround(75.5) = 76.
    widths.push_back(
        std::max(1, static_cast<int>(std::lround(1.0 * face->Width * kPreviewHeight / face->Height))));
  }
  // Each card covers the right part of the one before, as a hand is held.
  std::vector<int> lefts = {0};
  // Each card starts three fifths of the previous card's width further right, in whole pixels;
  // with three faces 76 wide the lefts are 0, 45 and 90, and total is 166.
  for (std::size_t i = 1; i < usable.size(); ++i) lefts.push_back(lefts.back() + widths[i - 1] * 3 / 5);
  const int total = lefts.back() + widths.back();

  GdkPixbuf* fan = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, total, kPreviewHeight);
  if (fan == nullptr) return nullptr;
  // The fan starts fully transparent, so the gaps around the cards show the page behind them.
  gdk_pixbuf_fill(fan, 0x00000000);
  for (std::size_t i = 0; i < usable.size(); ++i) {
    GdkPixbuf* face = PixbufFromFace(*usable[i]);
    // A face that cannot be converted leaves its slot empty; the other faces keep their positions.
    if (face == nullptr) continue;
    const double scaleX = 1.0 * widths[i] / usable[i]->Width;
    const double scaleY = 1.0 * kPreviewHeight / usable[i]->Height;
    // Scales the whole face into its slot at lefts[i]; later faces are composited over earlier
    // ones, so each covers the right part of the card before it.
    gdk_pixbuf_composite(face, fan, lefts[i], 0, widths[i], kPreviewHeight, lefts[i], 0, scaleX, scaleY,
                         GDK_INTERP_BILINEAR, 255);
    g_object_unref(face);
  }
  // Returned with one reference, owned by the caller.
  return fan;
}

// Three blank grey card outlines and the deck's name: shown until the pack's faces are at hand.
GdkPixbuf* PlaceholderPreview(std::string_view deckName) {
  // Three cards 91 pixels wide and 55 apart: 91 + 2*55 = 201 pixels in all.
  constexpr int kCardW = 91, kStep = 55, kWidth = kCardW + 2 * kStep;
  constexpr double kPi = std::numbers::pi;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kPreviewHeight);
  cairo_t* cr = cairo_create(surface);
  for (int i = 0; i < 3; ++i) {
    // The half-pixel offset puts the one-pixel outline on pixel centres, and w and h shrink by one
    // so the outline stays inside the surface.
    const double x = 0.5 + i * kStep, y = 0.5, w = kCardW - 1, h = kPreviewHeight - 1, r = 8;
    cairo_new_sub_path(cr);
    // Four quarter arcs of radius 8, clockwise from the top right corner; cairo draws the straight
    // edges between them.
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.93, 0.93, 0.91);
    // The fill keeps the path, so the same outline is stroked next.
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  const std::string name(deckName);
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 13);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, name.c_str(), &extents);
  // Centres the name on the third card, the one drawn on top, correcting by the text's x bearing;
  // the baseline sits at half the height.
  cairo_move_to(cr, 2 * kStep + (kCardW - extents.width) / 2 - extents.x_bearing, kPreviewHeight / 2.0);
  cairo_set_source_rgb(cr, 0.45, 0.45, 0.45);
  cairo_show_text(cr, name.c_str());
  cairo_destroy(cr);
  // Flushed before the copy so that the drawing has reached the surface's pixels.
  cairo_surface_flush(surface);
  // Copies the pixels into a new pixbuf, so the surface can be destroyed right after.
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, kWidth, kPreviewHeight);
  cairo_surface_destroy(surface);
  return pixbuf;
}

// Returns the same widget, so that creating and naming stay one expression.
GtkWidget* Named(GtkWidget* widget, const std::string& name) {
  gtk_widget_set_name(widget, name.c_str());
  return widget;
}

GtkWidget* WrappedLabel(const char* text, const std::string& name) {
  GtkWidget* label = Named(gtk_label_new(text), name);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  // Wraps at about 70 characters and aligns the text to the left.
  gtk_label_set_max_width_chars(GTK_LABEL(label), 70);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  return label;
}

// Returns the scrolled window that holds the view, not the view itself; that is what callers pack.
GtkWidget* ReadOnlyText(const char* text, const std::string& name, bool monospace) {
  GtkWidget* view = Named(gtk_text_view_new(), name);
  gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
  gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(view), FALSE);
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD);
  gtk_text_view_set_monospace(GTK_TEXT_VIEW(view), monospace);
  gtk_text_view_set_left_margin(GTK_TEXT_VIEW(view), 6);
  gtk_text_view_set_right_margin(GTK_TEXT_VIEW(view), 6);
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), text, -1);
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  // No horizontal scrolling, so the word wrap follows the view's width.
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
  gtk_widget_set_vexpand(scroller, TRUE);
  gtk_container_add(GTK_CONTAINER(scroller), view);
  return scroller;
}

// Every tab is a vertical box with 6 pixels between rows and a 12 pixel border.
GtkWidget* TabPage() {
  GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_container_set_border_width(GTK_CONTAINER(page), 12);
  return page;
}

// Hard-wrapped text as paragraphs: the lines of a paragraph joined by blanks, paragraphs kept apart by
// their blank lines. A text view then wraps each paragraph at its own width, instead of breaking every
// hard-wrapped line that is a little too long for it into a full line and a one-word line.
std::string JoinWrappedLines(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  bool inParagraph = false;
  // Worked example: "a\nb\n\nc" gives "a b\n\nc\n"; a blank line at the very start gives a single
  // "\n", and each further blank line after the first adds one more "\n".
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    if (line.empty()) {
      out += inParagraph ? "\n\n" : "\n";
      inParagraph = false;
    } else {
      if (inParagraph) out += ' ';
      out += line;
      inParagraph = true;
    }
    // After the last line, end + 1 passes the size and the loop stops, so a trailing newline adds
    // no empty line.
    start = end + 1;
  }
  // The last paragraph ends with one newline even when the text had none.
  if (inParagraph) out += '\n';
  return out;
}

// The rules link's caption and address: the README that lies with the running program (in its build
// folder, or where it is installed), or no path when there is none to name.
std::pair<std::string, std::string> RulesLink() {
  const std::optional<std::filesystem::path> readme = FindReadmeFrom(ProgramFolder(""));
  // With no README found the address is empty; the button still shows this caption, and
  // OnLinkActivated handles every activation anyway.
  if (!readme) return {_("The rules are also in the game's README, section \"Rules\""), ""};
  return {Printf(_("The rules in the README: %s, section \"Rules\""), readme->string().c_str()),
          "file://" + readme->string() + "#" + kRulesSection};
}

// Builds the window, runs its own main loop until the window is destroyed and gathers the choices
// in result_. ShowOptionsWindow makes one on its stack and calls Run once.
class frmStartup {
 public:
  // defaults, previews and hooks are kept as references, so they must outlive the form; again is
  // only tested for null here. othersTab_ is built with a callback that ends the window through
  // PlayWithOthers.
  frmStartup(const Settings& defaults, const DeckPreviews& previews, const OptionsWindowHooks& hooks,
             const OptionsWindowAgain* again)
      : defaults_(defaults),
        previews_(previews),
        hooks_(hooks),
        again_(again != nullptr),
        othersTab_(
            defaults.Net, BrowserStarter(hooks),
            [this](const Settings::Network& net, const PlayWithOthersForm& form) { PlayWithOthers(net, form); },
            again) {}

  // Not copyable: the signal handlers and othersTab_'s callback all hold this object's address.
  frmStartup(const frmStartup&) = delete;
  frmStartup& operator=(const frmStartup&) = delete;

  // Blocks until the window is destroyed; returns NoDisplay when GTK cannot open a display,
  // otherwise Quit unless Play was pressed or a network table was chosen.
  OptionsWindowResult Run() {
    // GTK would switch the whole program to the user's locale, numbers too; the program's start has taken
    // the language and characters from it already, and numbers stay in C.
    // Said once: the window may be shown again, and GTK is initialised only the first time.
    static bool localeKept = false;
    // gtk_disable_setlocale has an effect only when called before GTK is initialised.
    if (!localeKept) gtk_disable_setlocale();
    localeKept = true;
    if (!gtk_init_check(nullptr, nullptr)) {
      result_.How = OptionsWindowResult::Ending::NoDisplay;
      // --no-options would fail the same way: say plainly what is missing.
      result_.Error =
          _("cannot open the options window: no display. Quindora is played in a window on a graphical "
            "desktop and needs one (is DISPLAY or WAYLAND_DISPLAY set?)");
      return result_;
    }
    // Quit is the default ending; only Play replaces it.
    result_.How = OptionsWindowResult::Ending::Quit;
    CloseEndsProgram = true;
    Load();
    loop_ = g_main_loop_new(nullptr, FALSE);
    // The hook is called once, from the first idle pass after the loop has started.
    if (hooks_.OnShown) g_idle_add(&frmStartup::OnShownIdle, this);
    // Returns when OnDestroy quits the loop.
    g_main_loop_run(loop_);
    g_main_loop_unref(loop_);
    loop_ = nullptr;
    // The window is destroyed by now; let GTK finish with it before anyone opens another display.
    // The round trip to the X server brings in the events the destruction caused.
    gdk_display_sync(gdk_display_get_default());
    while (gtk_events_pending()) gtk_main_iteration();
    return result_;
  }

 private:
  void Load() {
    // OnDestroy is what ends the loop, so every way of closing the window must destroy it.
    window_ = Named(gtk_window_new(GTK_WINDOW_TOPLEVEL), "frmStartup");
    gtk_window_set_title(GTK_WINDOW(window_), "Quindora");
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    gtk_window_set_default_size(GTK_WINDOW(window_), 640, 540);
    gtk_window_set_icon_name(GTK_WINDOW(window_), "quindora");
    g_signal_connect(window_, "destroy", G_CALLBACK(&frmStartup::OnDestroy), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(&frmStartup::OnKeyPress), this);

    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    gtk_container_set_border_width(GTK_CONTAINER(content), 10);
    gtk_container_add(GTK_CONTAINER(window_), content);

    GtkWidget* tabs = Named(gtk_notebook_new(), "SSTab1");
    gtk_widget_set_vexpand(tabs, TRUE);
    // The order here sets the tab indexes; kPlayWithOthersPage must stay the index of the last
    // entry.
    const std::array<std::pair<const char*, GtkWidget*>, 7> pages = {{
        {_("Deck"), DeckTab()},
        {_("Keys"), KeysTab()},
        {_("Rules"), RulesTab()},
        {_("Credits"), CreditsTab()},
        {_("Licence"), LicenceTab()},
        {_("Options"), OptionsTab()},
        {_("Play with others"), othersTab_.Page()},
    }};
    for (const auto& [caption, page] : pages) {
      gtk_notebook_append_page(GTK_NOTEBOOK(tabs), page, gtk_label_new(caption));
    }
    // Nothing of the network starts until its tab is shown.
    g_signal_connect(tabs, "switch-page", G_CALLBACK(&frmStartup::OnSwitchPage), this);
    gtk_box_pack_start(GTK_BOX(content), tabs, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(content), BottomRow(), FALSE, FALSE, 0);

    // show_all makes every preview visible; ShowChosenPreview then hides all but the chosen
    // deck's.
    gtk_widget_show_all(window_);
    ShowChosenPreview();
    // Play becomes the default widget, so Enter activates it; BottomRow has allowed it to be the
    // default.
    gtk_widget_grab_default(play_);
    if (again_) {
      // Back after a table that could not be had: where it was asked for, to try again.
      gtk_notebook_set_current_page(GTK_NOTEBOOK(tabs), kPlayWithOthersPage);
      othersTab_.FocusJoin();
    } else {
      gtk_notebook_set_current_page(GTK_NOTEBOOK(tabs), 0);
      gtk_widget_grab_focus(play_);
    }
  }

  GtkWidget* DeckTab() {
    GtkWidget* page = TabPage();
    // Each new radio button joins the group of the ones before it; the first starts the group from
    // nullptr.
    GSList* group = nullptr;
    for (std::size_t i = 0; i < kDeckChoices.size(); ++i) {
      const DeckChoice& deck = kDeckChoices[i];
      const std::string name(deck.DeckName);
      const std::string caption = _(deck.Caption.data());
      deckOption_[i] = Named(gtk_radio_button_new_with_label(group, caption.c_str()), "deck-" + name);
      group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(deckOption_[i]));
      GtkWidget* description = WrappedLabel(_(deck.Description), "deck-description-" + name);
      gtk_widget_set_margin_start(description, 26);
      gtk_widget_set_margin_bottom(description, 6);
      gtk_box_pack_start(GTK_BOX(page), deckOption_[i], FALSE, FALSE, 0);
      gtk_box_pack_start(GTK_BOX(page), description, FALSE, FALSE, 0);
    }
    const auto chosen = std::find_if(kDeckChoices.begin(), kDeckChoices.end(),
                                     [&](const DeckChoice& d) { return d.DeckName == defaults_.DeckName; });
    // A default deck name that is not in the list falls back to the first deck.
    const std::size_t chosenIndex = chosen == kDeckChoices.end() ? 0 : chosen - kDeckChoices.begin();
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(deckOption_[chosenIndex]), TRUE);

    GtkWidget* previewRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_halign(previewRow, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(previewRow, GTK_ALIGN_CENTER);
    gtk_widget_set_vexpand(previewRow, TRUE);
    for (std::size_t i = 0; i < kDeckChoices.size(); ++i) {
      const std::string name(kDeckChoices[i].DeckName);
      const auto faces = previews_.find(name);
      // Without faces for this deck, or with none usable, the placeholder is drawn instead.
      GdkPixbuf* picture = faces == previews_.end() ? nullptr : FanOfFaces(faces->second);
      if (picture == nullptr) picture = PlaceholderPreview(name);
      preview_[i] = Named(gtk_image_new_from_pixbuf(picture), "preview-" + name);
      // The image holds its own reference, so this one is dropped.
      g_object_unref(picture);
      gtk_box_pack_start(GTK_BOX(previewRow), preview_[i], FALSE, FALSE, 0);
      // Connected last, so that presetting the default deck above does not run it half-built.
      g_signal_connect(deckOption_[i], "toggled", G_CALLBACK(&frmStartup::OnDeckToggled), this);
    }
    gtk_box_pack_start(GTK_BOX(page), previewRow, TRUE, TRUE, 0);
    return page;
  }

  GtkWidget* KeysTab() {
    GtkWidget* page = TabPage();
    for (std::size_t i = 0; i < kKeyHelp.size(); ++i) {
      GtkWidget* label = WrappedLabel(_(kKeyHelp[i]), "keys-" + std::to_string(i));
      gtk_widget_set_margin_bottom(label, 8);
      gtk_box_pack_start(GTK_BOX(page), label, FALSE, FALSE, 0);
    }
    gtk_box_pack_start(GTK_BOX(page), WrappedLabel(_(kMoreKeysHelp), "keys-more"), FALSE, FALSE, 0);
    return page;
  }

  GtkWidget* RulesTab() {
    GtkWidget* page = TabPage();
    gtk_box_pack_start(GTK_BOX(page), ReadOnlyText(_(kRulesText), "rules-text", false), TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(page), WrappedLabel(_(kRulesSource), "rules-source"), FALSE, FALSE, 0);
    const auto [caption, uri] = RulesLink();
    GtkWidget* link = Named(gtk_link_button_new_with_label(uri.c_str(), caption.c_str()), "rules-link");
    // The caption can be long when it holds the README's path, so the button's label wraps.
    gtk_label_set_line_wrap(GTK_LABEL(gtk_bin_get_child(GTK_BIN(link))), TRUE);
    gtk_widget_set_halign(link, GTK_ALIGN_START);
    g_signal_connect(link, "activate-link", G_CALLBACK(&frmStartup::OnLinkActivated), this);
    gtk_box_pack_start(GTK_BOX(page), link, FALSE, FALSE, 0);
    return page;
  }

  GtkWidget* CreditsTab() {
    GtkWidget* page = TabPage();
    gtk_widget_set_valign(page, GTK_ALIGN_CENTER);
    for (std::size_t i = 0; i < kCredits.size(); ++i) {
      GtkWidget* line = Named(gtk_label_new(_(kCredits[i])), "credits-" + std::to_string(i));
      if (i == 0) gtk_widget_set_margin_bottom(line, 12);
      gtk_box_pack_start(GTK_BOX(page), line, FALSE, FALSE, 0);
    }
    return page;
  }

  GtkWidget* LicenceTab() {
    GtkWidget* page = TabPage();
    // Joined into paragraphs so that the monospace view wraps each paragraph to its own width.
    const std::string licence = JoinWrappedLines(kLicenceText);
    gtk_box_pack_start(GTK_BOX(page), ReadOnlyText(licence.c_str(), "licence-text", true), TRUE, TRUE, 0);
    return page;
  }

  GtkWidget* OptionsTab() {
    GtkWidget* page = TabPage();
    // The two mode captions are passed without _(), unlike their help texts.
    aces_ = Named(gtk_radio_button_new_with_label(nullptr, "Quindora"), "mode-Quindora");
    GtkWidget* standard =
        Named(gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(aces_), "Velmo "), "mode-Velmo");
    // Exactly one mode starts active: Quindora when AcesMode is set, Velmo otherwise.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(defaults_.AcesMode ? aces_ : standard), TRUE);
    slowAnimation_ = Named(gtk_check_button_new_with_label(_("Slow animation")), "slow-animation");
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(slowAnimation_), defaults_.SlowAnimation);

    const std::array<std::pair<GtkWidget*, std::pair<const char*, const char*>>, 3> rows = {{
        {aces_, {_("Aces capture all the layout cards."), "mode-Quindora-help"}},
        {standard, {_("Standard game, where aces do not have any special ability."), "mode-Velmo-help"}},
        {slowAnimation_,
         {_("Click for slower and finer card animation. Useful in faster computers."), "slow-animation-help"}},
    }};
    for (const auto& [option, help] : rows) {
      GtkWidget* label = WrappedLabel(help.first, help.second);
      gtk_widget_set_margin_start(label, 26);
      gtk_widget_set_margin_bottom(label, 10);
      // The slow-animation box gets a gap above it, setting it apart from the two modes.
      if (option == slowAnimation_) gtk_widget_set_margin_top(option, 12);
      gtk_box_pack_start(GTK_BOX(page), option, FALSE, FALSE, 0);
      gtk_box_pack_start(GTK_BOX(page), label, FALSE, FALSE, 0);
    }
    AddGuidesBox(page);
    AddLevelOptions(page);
    return page;
  }

  // The guides' check box and its help, below the game's own choices.
  void AddGuidesBox(GtkWidget* page) {
    guides_ = Named(gtk_check_button_new_with_label(_(kGuidesCaption)), "show-guides");
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(guides_), defaults_.Guides);
    gtk_widget_set_margin_top(guides_, 12);
    GtkWidget* label = WrappedLabel(_(kGuidesHelp), "show-guides-help");
    gtk_widget_set_margin_start(label, 26);
    gtk_widget_set_margin_bottom(label, 10);
    gtk_box_pack_start(GTK_BOX(page), guides_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(page), label, FALSE, FALSE, 0);
  }

  // The computer level, for every computer seat: normal unless the command line chose another.
  void AddLevelOptions(GtkWidget* page) {
    GSList* group = nullptr;
    for (std::size_t i = 0; i < kLevelChoices.size(); ++i) {
      const LevelChoice& choice = kLevelChoices[i];
      levelOption_[i] = Named(gtk_radio_button_new_with_label(group, _(choice.Caption)), choice.Name);
      group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(levelOption_[i]));
      // The button whose level equals defaults_.Level is made active while the group is built.
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(levelOption_[i]), defaults_.Level == choice.Level);
      if (i == 0) gtk_widget_set_margin_top(levelOption_[i], 12);
      GtkWidget* label = WrappedLabel(_(choice.Help), std::string(choice.Name) + "-help");
      gtk_widget_set_margin_start(label, 26);
      gtk_widget_set_margin_bottom(label, 10);
      gtk_box_pack_start(GTK_BOX(page), levelOption_[i], FALSE, FALSE, 0);
      gtk_box_pack_start(GTK_BOX(page), label, FALSE, FALSE, 0);
    }
  }

  GtkWidget* BottomRow() {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    GtkWidget* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
    const std::string version = Printf(_("Version %s"), std::string(ProgramVersion()).c_str());
    GtkWidget* versionLabel = Named(gtk_label_new(version.c_str()), "version");
    GtkWidget* creditLine = Named(gtk_label_new(_(kCreditLine)), "credit-line");
    gtk_label_set_xalign(GTK_LABEL(versionLabel), 0);
    gtk_label_set_xalign(GTK_LABEL(creditLine), 0);
    gtk_box_pack_start(GTK_BOX(texts), versionLabel, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(texts), creditLine, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), texts, TRUE, TRUE, 0);

    GtkWidget* exitButton = Named(gtk_button_new_with_label(_("Exit")), "exit");
    play_ = Named(gtk_button_new_with_label(_("Play")), "play");
    // Needed for the gtk_widget_grab_default call in Load.
    gtk_widget_set_can_default(play_, TRUE);
    gtk_widget_set_valign(exitButton, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(play_, GTK_ALIGN_CENTER);
    g_signal_connect(exitButton, "clicked", G_CALLBACK(&frmStartup::OnExitClicked), this);
    g_signal_connect(play_, "clicked", G_CALLBACK(&frmStartup::OnPlayClicked), this);
    // Packed from the end: Play lands at the right edge and Exit to its left.
    gtk_box_pack_end(GTK_BOX(row), play_, FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(row), exitButton, FALSE, FALSE, 0);
    return row;
  }

  // The index of the first active deck button, or 0 if none is active; it indexes kDeckChoices and
  // preview_.
  std::size_t ChosenDeck() const {
    for (std::size_t i = 0; i < deckOption_.size(); ++i) {
      if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(deckOption_[i]))) return i;
    }
    return 0;
  }

  void ShowChosenPreview() {
    const std::size_t chosen = ChosenDeck();
    for (std::size_t i = 0; i < preview_.size(); ++i) gtk_widget_set_visible(preview_[i], i == chosen);
  }

  // The play button: the choices become the settings, and the window goes without ending the program.
  void Play() {
    // Cleared before the window is destroyed, so that OnDestroy keeps the Play ending instead of
    // writing Quit.
    CloseEndsProgram = false;
    // Starts from the defaults, so fields the window does not show pass through unchanged.
    Settings chosen = defaults_;
    chosen.DeckName = std::string(kDeckChoices[ChosenDeck()].DeckName);
    chosen.Resolution = "800x600";
    chosen.SlowAnimation = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(slowAnimation_));
    chosen.AcesMode = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(aces_));
    chosen.Guides = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(guides_));
    for (std::size_t i = 0; i < kLevelChoices.size(); ++i) {
      // The active level's value is taken; with none active, the default level stays.
      if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(levelOption_[i]))) chosen.Level = kLevelChoices[i].Level;
    }
    ApplyResolution(chosen);
    result_.How = OptionsWindowResult::Ending::Play;
    result_.Chosen = chosen;
    // Destroying the window runs OnDestroy, which quits the main loop; Run then returns result_.
    gtk_widget_destroy(window_);
  }

  // "Host a table" or "Join the table": the window ends as with play, and the game starts at the table.
  void PlayWithOthers(const Settings::Network& net, const PlayWithOthersForm& form) {
    // Play destroys the window and fills result_.Chosen from the widgets; the network settings and
    // form are written after it, since Play overwrites Chosen.
    Play();
    result_.Chosen.Net = net;
    result_.Form = form;
  }

  static LanBrowserStarter BrowserStarter(const OptionsWindowHooks& hooks) {
    // A hook's starter replaces the default one, which calls StartLanBrowser with the notice
    // string it may fill.
    if (hooks.StartBrowser) return hooks.StartBrowser;
    return [](std::string& notice) { return StartLanBrowser(notice); };
  }

  static void OnSwitchPage(GtkNotebook*, GtkWidget* page, guint, gpointer self) {
    auto* form = static_cast<frmStartup*>(self);
    // The tab is told it is shown only when the newly current page is the widget its Page()
    // returns.
    if (page == form->othersTab_.Page()) form->othersTab_.Shown();
  }

  void ShowInformation(const std::string& text) {
    // A hook replaces the dialog entirely.
    if (hooks_.ShowInformation) {
      hooks_.ShowInformation(text);
      return;
    }
    // The text goes through "%s", so a percent sign in it is shown as written and never read as a
    // format.
    GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(window_), GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                            GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), "Quindora");
    // Runs a nested loop until the dialog is answered, then the dialog is destroyed.
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
  }

  static void OnDeckToggled(GtkToggleButton*, gpointer self) {
    static_cast<frmStartup*>(self)->ShowChosenPreview();
  }

  static void OnPlayClicked(GtkButton*, gpointer self) { static_cast<frmStartup*>(self)->Play(); }

  // Exit ends the program at once: nothing is unpacked or opened yet.
  static void OnExitClicked(GtkButton*, gpointer self) {
    auto* form = static_cast<frmStartup*>(self);
    // CloseEndsProgram is still true here, so OnDestroy sets Quit as well.
    form->result_.How = OptionsWindowResult::Ending::Quit;
    gtk_widget_destroy(form->window_);
  }

  // Returning TRUE keeps the link button from starting a browser.
  static gboolean OnLinkActivated(GtkLinkButton*, gpointer self) {
    static_cast<frmStartup*>(self)->ShowInformation(_(kBrowserNotice));
    return TRUE;
  }

  // Every way the window goes (close box, Exit, play) ends here; only play keeps the program going.
  static void OnDestroy(GtkWidget*, gpointer self) {
    auto* form = static_cast<frmStartup*>(self);
    if (form->CloseEndsProgram) form->result_.How = OptionsWindowResult::Ending::Quit;
    // The network tab learns of the close on every path, Play included.
    form->othersTab_.Closing();
    // Cleared so that a pending OnShownIdle does not hand the hook a destroyed window.
    form->window_ = nullptr;
    // loop_ is null when the window goes before the loop exists or after it has ended.
    if (form->loop_ != nullptr) g_main_loop_quit(form->loop_);
  }

  // Escape closes the window as its close box does.
  static gboolean OnKeyPress(GtkWidget* window, GdkEventKey* event, gpointer) {
    // Other keys return FALSE and go on to the focused widget.
    if (event->keyval != GDK_KEY_Escape) return FALSE;
    // Emits delete-event as the close box does, which ends in destroy and OnDestroy.
    gtk_window_close(GTK_WINDOW(window));
    return TRUE;
  }

  static gboolean OnShownIdle(gpointer self) {
    auto* form = static_cast<frmStartup*>(self);
    if (form->window_ != nullptr) form->hooks_.OnShown(form->window_);
    // Removes the idle source, so the hook runs only once.
    return G_SOURCE_REMOVE;
  }

  // References to the caller's objects, valid while the call to ShowOptionsWindow lasts.
  const Settings& defaults_;
  const DeckPreviews& previews_;
  const OptionsWindowHooks& hooks_;
  const bool again_;  // shown again after a table that could not be had

  // True until Play; decides whether OnDestroy turns the ending into Quit.
  bool CloseEndsProgram = true;
  OptionsWindowResult result_;
  // Non-null only while Run's loop exists.
  GMainLoop* loop_ = nullptr;
  // Null once the window has been destroyed.
  GtkWidget* window_ = nullptr;
  GtkWidget* play_ = nullptr;
  GtkWidget* aces_ = nullptr;
  GtkWidget* slowAnimation_ = nullptr;
  GtkWidget* guides_ = nullptr;
  // Sized by kLevelChoices and indexed the same way.
  std::array<GtkWidget*, kLevelChoices.size()> levelOption_{};
  // Same index as kDeckChoices; preview_ below shares it.
  std::array<GtkWidget*, 3> deckOption_{};
  std::array<GtkWidget*, 3> preview_{};
  // Declared last, so it is built after every other field.
  PlayWithOthersTab othersTab_;
};

}  // namespace

OptionsWindowResult ShowOptionsWindow(const Settings& defaults, const DeckPreviews& previews,
                                      const OptionsWindowHooks& hooks, const OptionsWindowAgain* again) {
  // The form lives only for this call; Run blocks until its window is gone.
  frmStartup form(defaults, previews, hooks, again);
  return form.Run();
}

}  // namespace quindora
