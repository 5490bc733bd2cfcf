// The "Play with others" tab: the fields of a table to host or join, the tables found on the local
// network, and the checks that keep a missing address or code in the window instead of the terminal.
#include "startup/play_with_others_tab.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "i18n/glyph_set.h"
#include "i18n/utf8.h"

#include "i18n/i18n.h"

namespace quindora {
namespace {

// Texts marked with N_ are only marked for translation here; each is translated with _() where it
// is shown, so the language in use at run time applies.
constexpr const char* kIntro =
    N_("Play at one table with friends over the network: up to four people, the computer in the empty "
       "seats. The host's game holds the table; the others join it with its address and code.");
constexpr const char* kLooking = N_("Looking for tables on the local network...");
constexpr const char* kFound = N_("Tables on the local network (choose one to fill in its address):");
constexpr const char* kNoAddress = N_("Enter the address of the table to join, or choose a table above.");
constexpr const char* kNoCode = N_("Enter the table's code: the host's game shows it.");
// How often the list of found tables is looked at; the search itself runs on a thread of its own.
constexpr guint kListRefreshMs = 500;

// The characters a name may hold (blanks as spaces), in UTF-8 as GTK gives and takes them.
std::string DrawableOnly(std::string_view text) {
  std::string kept;
  // Walks the text one UTF-8 sequence at a time, advancing by the sequence's byte length. Invalid
  // sequences are dropped. So is any character for which AsNameCharacter gives no value. Otherwise
  // the character AsNameCharacter gives back is appended, and it need not be the one typed.
  for (std::size_t at = 0; at < text.size();) {
    const utf8::Step step = utf8::Decode(text, at);
    at += step.Bytes;
    const std::optional<char32_t> code = step.Valid ? AsNameCharacter(step.Code) : std::nullopt;
    if (code) utf8::Append(kept, *code);
  }
  return kept;
}

// Strips only spaces and tabs from both ends, so "  ab \t" gives "ab". A text of blanks alone
// gives "". The length last - first + 1 counts both end characters.
std::string Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "";
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

std::string EntryText(GtkWidget* entry) { return gtk_entry_get_text(GTK_ENTRY(entry)); }

// gtk_spin_button_update first takes in digits typed but not yet confirmed with Enter or by
// leaving the field, so the port read is the one the player sees.
int PortOf(GtkWidget* spin) {
  gtk_spin_button_update(GTK_SPIN_BUTTON(spin));
  return gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(spin));
}

GtkWidget* Named(GtkWidget* widget, const char* name) {
  gtk_widget_set_name(widget, name);
  return widget;
}

GtkWidget* Caption(const char* text) {
  GtkWidget* label = gtk_label_new(text);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  return label;
}

// The range is a valid port. The starting value is clamped into it, so a form port of 0 shows as 1
// and 70000 as 65535.
GtkWidget* PortField(const char* name, int port) {
  GtkWidget* spin = Named(gtk_spin_button_new_with_range(1, 65535, 1), name);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), std::clamp(port, 1, 65535));
  gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(spin), TRUE);
  return spin;
}

GtkWidget* TextField(const char* name, const std::string& text, const char* placeholder) {
  GtkWidget* entry = Named(gtk_entry_new(), name);
  gtk_entry_set_text(GTK_ENTRY(entry), text.c_str());
  if (placeholder != nullptr) gtk_entry_set_placeholder_text(GTK_ENTRY(entry), placeholder);
  gtk_widget_set_hexpand(entry, TRUE);
  return entry;
}

// Typing or pasting into the name keeps only what the game's font can draw; the entry's own maximum
// length keeps it to kMaxPlayerName characters.
void OnNameInsert(GtkEditable* editable, const gchar* text, gint length, gint* position, gpointer self) {
  // A negative length means GTK passes a NUL-terminated text. If nothing needs dropping, the
  // default handler inserts the text unchanged.
  const std::string incoming =
      length < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(length));
  const std::string kept = DrawableOnly(incoming);
  if (kept == incoming) return;
  // The handler is blocked while the filtered text is inserted, so that insertion does not come
  // back here. The emission is then stopped so the unfiltered text is not inserted as well.
  // gtk_editable_insert_text moves `position` past the inserted text.
  g_signal_handlers_block_by_func(editable, reinterpret_cast<gpointer>(&OnNameInsert), self);
  gtk_editable_insert_text(editable, kept.c_str(), static_cast<gint>(kept.size()), position);
  g_signal_handlers_unblock_by_func(editable, reinterpret_cast<gpointer>(&OnNameInsert), self);
  g_signal_stop_emission_by_name(editable, "insert-text");
}

// "host:port" or "[v6 address]:port" typed into the address splits into the two fields' values.
void SplitAddress(std::string& address, int& port) {
  std::string host = address;
  std::string portText;
  if (address.size() > 2 && address.front() == '[') {
    const auto close = address.find("]:");
    if (close == std::string::npos) return;
    // The host starts after the '[' at index 0, so its length is close - 1.
    host = address.substr(1, close - 1);
    portText = address.substr(close + 2);
  } else if (std::count(address.begin(), address.end(), ':') == 1) {
    const auto colon = address.find(':');
    host = address.substr(0, colon);
    portText = address.substr(colon + 1);
  } else {
    return;
  }
  if (portText.empty() || portText.size() > 5 ||
      !std::all_of(portText.begin(), portText.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
    return;
  }
  const int number = std::stoi(portText);
  if (number < 1 || number > 65535) return;
  address = host;
  port = number;
}

// The free seats are appended only when the table's announcement carries the kLanTxtFreeSeats
// entry.
std::string TableLine(const LanTable& table) {
  std::string line = table.ServiceName + "  \u2013  " + table.Address + ":" + std::to_string(table.Port);
  const auto free = table.Txt.find(kLanTxtFreeSeats);
  if (free != table.Txt.end()) line += Printf(_("  \u2013  free seats: %s"), free->second.c_str());
  return line;
}

}  // namespace

// The text is filtered before it is cut to kMaxPlayerName characters, so dropped characters do not
// use up the limit. Trimming comes after the cut, so blanks left at the end by the cut go too. The
// result may be shorter than kMaxPlayerName, or empty.
std::string DrawableName(std::string_view text) {
  std::string name = DrawableOnly(text);
  return Trimmed(utf8::Prefix(name, kMaxPlayerName));
}

// Pointers into the widget tree under Page, filled by Page(); nothing in this struct frees them.
struct PlayWithOthersTab::Widgets {
  GtkWidget* Page = nullptr;
  GtkWidget* Name = nullptr;
  GtkWidget* HostPort = nullptr;
  GtkWidget* HostCode = nullptr;
  GtkWidget* Status = nullptr;
  GtkWidget* Tables = nullptr;
  GtkWidget* JoinAddress = nullptr;
  GtkWidget* JoinPort = nullptr;
  GtkWidget* JoinCode = nullptr;
  GtkWidget* Message = nullptr;
  GtkWidget* JoinButton = nullptr;
};

// With `again`, the fields and the message are restored as the player left them. Otherwise the
// host and join parts both start from the one default port and code. The default name is filtered
// the way typed names are, so it only holds what can be drawn.
PlayWithOthersTab::PlayWithOthersTab(const Settings::Network& defaults, LanBrowserStarter browse, Starter start,
                                     const OptionsWindowAgain* again)
    : defaults_(defaults), browse_(std::move(browse)), start_(std::move(start)) {
  if (again != nullptr) {
    form_ = again->Form;
    message_ = again->Reason;
  } else {
    form_ = PlayWithOthersForm{DrawableName(defaults.Name), defaults.Port, defaults.Code,
                               defaults.Address, defaults.Port, defaults.Code};
  }
}

// Closing removes the refresh timer, whose callback holds `this`, before the tab goes.
PlayWithOthersTab::~PlayWithOthersTab() { Closing(); }

// Later calls return the same page. The signal handlers connected here receive `this`, so the tab
// must outlive the page's signals.
GtkWidget* PlayWithOthersTab::Page() {
  if (widgets_ != nullptr) return widgets_->Page;
  widgets_ = std::make_unique<Widgets>();
  Widgets& w = *widgets_;
  w.Page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_container_set_border_width(GTK_CONTAINER(w.Page), 12);

  GtkWidget* intro = Named(gtk_label_new(_(kIntro)), "net-intro");
  gtk_label_set_line_wrap(GTK_LABEL(intro), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(intro), 70);
  gtk_label_set_xalign(GTK_LABEL(intro), 0);
  gtk_box_pack_start(GTK_BOX(w.Page), intro, FALSE, FALSE, 0);

  GtkWidget* nameRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  w.Name = TextField("net-name", form_.Name, _("your login name"));
  // The entry's maximum length counts characters, which matches kMaxPlayerName; OnNameInsert
  // filters what gets in.
  gtk_entry_set_max_length(GTK_ENTRY(w.Name), static_cast<gint>(kMaxPlayerName));
  gtk_entry_set_width_chars(GTK_ENTRY(w.Name), static_cast<gint>(kMaxPlayerName) + 2);
  gtk_widget_set_hexpand(w.Name, FALSE);
  // `this` is passed so OnNameInsert can block and unblock exactly this connection.
  g_signal_connect(w.Name, "insert-text", G_CALLBACK(&OnNameInsert), this);
  gtk_box_pack_start(GTK_BOX(nameRow), Caption(_("Your name at the table:")), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(nameRow), w.Name, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(w.Page), nameRow, FALSE, FALSE, 0);

  // Hosting: this game holds the table and plays its first seat.
  GtkWidget* hostFrame = gtk_frame_new(_("Host a table"));
  GtkWidget* host = gtk_grid_new();
  gtk_container_set_border_width(GTK_CONTAINER(host), 6);
  gtk_grid_set_row_spacing(GTK_GRID(host), 4);
  gtk_grid_set_column_spacing(GTK_GRID(host), 8);
  w.HostPort = PortField("host-port", form_.HostPort);
  w.HostCode = TextField("host-code", form_.HostCode, _("empty: a random code"));
  GtkWidget* hostButton = Named(gtk_button_new_with_label(_("Host a table")), "host-table");
  gtk_grid_attach(GTK_GRID(host), Caption(_("Port:")), 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(host), w.HostPort, 1, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(host), Caption(_("Code:")), 2, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(host), w.HostCode, 3, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(host), hostButton, 4, 0, 1, 1);
  gtk_container_add(GTK_CONTAINER(hostFrame), host);
  gtk_box_pack_start(GTK_BOX(w.Page), hostFrame, FALSE, FALSE, 0);

  // Joining: by address, or by choosing a table the local network announces.
  GtkWidget* joinFrame = gtk_frame_new(_("Join a table"));
  GtkWidget* join = gtk_grid_new();
  gtk_container_set_border_width(GTK_CONTAINER(join), 6);
  gtk_grid_set_row_spacing(GTK_GRID(join), 4);
  gtk_grid_set_column_spacing(GTK_GRID(join), 8);
  w.Status = Named(Caption(""), "lan-status");
  gtk_label_set_line_wrap(GTK_LABEL(w.Status), TRUE);
  w.Tables = Named(gtk_list_box_new(), "lan-tables");
  gtk_list_box_set_selection_mode(GTK_LIST_BOX(w.Tables), GTK_SELECTION_SINGLE);
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
  gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scroller), 64);
  gtk_widget_set_hexpand(scroller, TRUE);
  gtk_widget_set_vexpand(scroller, TRUE);
  gtk_container_add(GTK_CONTAINER(scroller), w.Tables);
  w.JoinAddress = TextField("join-address", form_.JoinAddress, _("host name or address"));
  w.JoinPort = PortField("join-port", form_.JoinPort);
  // The join code gets no placeholder. The host code's placeholder explains that an empty code
  // means a random one, whereas Start refuses an empty join code.
  w.JoinCode = TextField("join-code", form_.JoinCode, nullptr);
  GtkWidget* joinButton = Named(gtk_button_new_with_label(_("Join the table")), "join-table");
  w.JoinButton = joinButton;
  gtk_grid_attach(GTK_GRID(join), w.Status, 0, 0, 5, 1);
  gtk_grid_attach(GTK_GRID(join), scroller, 0, 1, 5, 1);
  gtk_grid_attach(GTK_GRID(join), Caption(_("Address:")), 0, 2, 1, 1);
  gtk_grid_attach(GTK_GRID(join), w.JoinAddress, 1, 2, 1, 1);
  gtk_grid_attach(GTK_GRID(join), Caption(_("Port:")), 2, 2, 1, 1);
  gtk_grid_attach(GTK_GRID(join), w.JoinPort, 3, 2, 1, 1);
  gtk_grid_attach(GTK_GRID(join), Caption(_("Code:")), 0, 3, 1, 1);
  gtk_grid_attach(GTK_GRID(join), w.JoinCode, 1, 3, 3, 1);
  gtk_grid_attach(GTK_GRID(join), joinButton, 4, 3, 1, 1);
  gtk_container_add(GTK_CONTAINER(joinFrame), join);
  gtk_box_pack_start(GTK_BOX(w.Page), joinFrame, TRUE, TRUE, 0);

  // Empty unless the window is shown again with a reason.
  w.Message = Named(Caption(message_.c_str()), "net-message");
  gtk_label_set_line_wrap(GTK_LABEL(w.Message), TRUE);
  gtk_box_pack_start(GTK_BOX(w.Page), w.Message, FALSE, FALSE, 0);

  // The '+' turns the capture-less lambda into a plain function pointer, which G_CALLBACK can
  // cast.
  g_signal_connect(hostButton, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                     static_cast<PlayWithOthersTab*>(self)->Start(NetRole::Host);
                   }),
                   this);
  g_signal_connect(joinButton, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                     static_cast<PlayWithOthersTab*>(self)->Start(NetRole::Join);
                   }),
                   this);
  // Enter in a field of either part does what that part's button does (the window's default button
  // would otherwise start a game alone).
  for (GtkWidget* field : {w.HostPort, w.HostCode}) {
    g_signal_connect(field, "activate", G_CALLBACK(+[](GtkEntry*, gpointer self) {
                       static_cast<PlayWithOthersTab*>(self)->Start(NetRole::Host);
                     }),
                     this);
  }
  for (GtkWidget* field : {w.JoinAddress, w.JoinPort, w.JoinCode}) {
    g_signal_connect(field, "activate", G_CALLBACK(+[](GtkEntry*, gpointer self) {
                       static_cast<PlayWithOthersTab*>(self)->Start(NetRole::Join);
                     }),
                     this);
  }
  // Choosing a found table fills in where to join it.
  g_signal_connect(w.Tables, "row-selected", G_CALLBACK(+[](GtkListBox*, GtkListBoxRow* row, gpointer self) {
                     // The row is null when the selection is cleared, as when ShowTables destroys
                     // the rows. The index is checked against shown_ so a row out of step with it
                     // changes nothing.
                     auto* tab = static_cast<PlayWithOthersTab*>(self);
                     if (row == nullptr) return;
                     const int index = gtk_list_box_row_get_index(row);
                     if (index < 0 || static_cast<std::size_t>(index) >= tab->shown_.size()) return;
                     const LanTable& table = tab->shown_[static_cast<std::size_t>(index)];
                     gtk_entry_set_text(GTK_ENTRY(tab->widgets_->JoinAddress), table.Address.c_str());
                     gtk_spin_button_set_value(GTK_SPIN_BUTTON(tab->widgets_->JoinPort), table.Port);
                   }),
                   this);
  return w.Page;
}

void PlayWithOthersTab::Shown() {
  // browsing_ is set before the start is tried, so a search that failed is not tried again on
  // later shows. Nothing happens before Page() has built the widgets.
  if (browsing_ || widgets_ == nullptr) return;
  browsing_ = true;
  std::string notice;
  // With no starter set, this behaves as a failed start with an empty notice. The status then
  // reads "No tables can be listed here. A table is joined by its address."
  browser_ = browse_ ? browse_(notice) : nullptr;
  if (browser_ == nullptr) {
    // The notice opens the sentence, hence the capital.
    CapitaliseFirst(notice);
    // TRANSLATORS: %s says why the local network cannot be searched (or "No tables can be listed here").
    const std::string text = Printf(_("%s. A table is joined by its address."),
                                    notice.empty() ? _("No tables can be listed here") : notice.c_str());
    gtk_label_set_text(GTK_LABEL(widgets_->Status), text.c_str());
    return;
  }
  // The list is filled at once instead of after the first kListRefreshMs.
  gtk_label_set_text(GTK_LABEL(widgets_->Status), _(kLooking));
  ShowTables();
  // The source id is kept so Closing can remove the timer.
  timer_ = g_timeout_add(
      kListRefreshMs,
      +[](gpointer self) -> gboolean {
        static_cast<PlayWithOthersTab*>(self)->ShowTables();
        return G_SOURCE_CONTINUE;
      },
      this);
}

void PlayWithOthersTab::ShowTables() {
  // The browser's change count is checked first to skip re-reading an unchanged list. A count of 0
  // always goes on to compare the lists. So on the first pass, with count 0 and no tables, the
  // empty list equals shown_ and the status stays "Looking".
  const std::uint64_t changes = browser_->Changes();
  if (changes == shownChanges_ && changes != 0) return;
  shownChanges_ = changes;
  std::vector<LanTable> tables = browser_->Tables();
  // An equal list leaves the rows, and so the selection, as they are.
  if (tables == shown_) return;
  // The chosen table stays chosen when the list around it changes.
  GtkListBoxRow* selected = gtk_list_box_get_selected_row(GTK_LIST_BOX(widgets_->Tables));
  std::string chosen;
  // The index is read against the old shown_, before it is replaced below.
  if (selected != nullptr && gtk_list_box_row_get_index(selected) < static_cast<int>(shown_.size())) {
    chosen = shown_[static_cast<std::size_t>(gtk_list_box_row_get_index(selected))].ServiceName;
  }
  shown_ = std::move(tables);
  GList* rows = gtk_container_get_children(GTK_CONTAINER(widgets_->Tables));
  for (GList* row = rows; row != nullptr; row = row->next) gtk_widget_destroy(GTK_WIDGET(row->data));
  g_list_free(rows);
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    GtkWidget* label = Caption(TableLine(shown_[i]).c_str());
    gtk_widget_set_margin_start(label, 4);
    gtk_list_box_insert(GTK_LIST_BOX(widgets_->Tables), label, -1);
    gtk_widget_show(label);
  }
  gtk_widget_show_all(widgets_->Tables);
  // The old choice is found by service name. Selecting its row emits "row-selected", which refills
  // the address and port from the new entry.
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    if (shown_[i].ServiceName != chosen) continue;
    // Selecting again refills the fields, with a port the host may have changed.
    gtk_list_box_select_row(
        GTK_LIST_BOX(widgets_->Tables),
        gtk_list_box_get_row_at_index(GTK_LIST_BOX(widgets_->Tables), static_cast<int>(i)));
  }
  // An empty list keeps saying the search goes on.
  gtk_label_set_text(GTK_LABEL(widgets_->Status), _(shown_.empty() ? kLooking : kFound));
}

// Can run more than once: the second call finds no timer and no browser. browsing_ stays set, so
// Shown does not start another search afterwards.
void PlayWithOthersTab::Closing() {
  if (timer_ != 0) g_source_remove(timer_);
  timer_ = 0;
  browser_.reset();
}

void PlayWithOthersTab::FocusJoin() {
  // Before Page() has built the widgets there is nothing to focus.
  if (widgets_ != nullptr) gtk_widget_grab_focus(widgets_->JoinButton);
}

// Needs the widgets built. The texts are taken as typed and untrimmed, including an address still
// holding ":port".
PlayWithOthersForm PlayWithOthersTab::Fields() const {
  const Widgets& w = *widgets_;
  return PlayWithOthersForm{EntryText(w.Name),        PortOf(w.HostPort), EntryText(w.HostCode),
                            EntryText(w.JoinAddress), PortOf(w.JoinPort), EntryText(w.JoinCode)};
}

void PlayWithOthersTab::ShowMessage(const std::string& text) {
  gtk_label_set_text(GTK_LABEL(widgets_->Message), text.c_str());
}

// Starts from the defaults, so settings this tab does not offer pass through; Bot is always off
// for a table started here. A host's code may be empty.
void PlayWithOthersTab::Start(NetRole role) {
  Widgets& w = *widgets_;
  Settings::Network net = defaults_;
  net.Role = role;
  net.Name = DrawableName(EntryText(w.Name));
  net.Bot = false;
  if (role == NetRole::Host) {
    net.Address.clear();
    net.Port = PortOf(w.HostPort);
    net.Code = Trimmed(EntryText(w.HostCode));
  } else {
    net.Address = Trimmed(EntryText(w.JoinAddress));
    net.Port = PortOf(w.JoinPort);
    SplitAddress(net.Address, net.Port);
    net.Code = Trimmed(EntryText(w.JoinCode));
    // The address is checked before the code, so with both missing only the address message shows
    // and the address field gets the focus.
    if (net.Address.empty()) {
      ShowMessage(_(kNoAddress));
      gtk_widget_grab_focus(w.JoinAddress);
      return;
    }
    if (net.Code.empty()) {
      ShowMessage(_(kNoCode));
      gtk_widget_grab_focus(w.JoinCode);
      return;
    }
  }
  // The fields are read before Closing, and the search and timer stop before start_, which ends
  // the window.
  ShowMessage("");
  const PlayWithOthersForm fields = Fields();
  Closing();
  start_(net, fields);
}

}  // namespace quindora
