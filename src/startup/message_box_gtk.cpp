// A message box drawn by GTK: Pango finds the letters of every language in the desktop's fonts.
#include "startup/message_box_gtk.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace quindora {
namespace {

// Over the game's window, which may cover the whole screen: the box is its transient, as the system's
// box would be.
void StandOver(GtkWidget* box, unsigned long parent) {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gtk_widget_get_display(box);
  if (parent == 0 || !GDK_IS_X11_DISPLAY(display)) return;
  gtk_widget_realize(box);
  GdkWindow* game = gdk_x11_window_foreign_new_for_display(display, parent);
  if (game == nullptr) return;
  gdk_window_set_transient_for(gtk_widget_get_window(box), game);
  g_object_unref(game);
#else
  (void)box;
  (void)parent;
#endif
}

}  // namespace

bool ShowGtkMessageBox(bool error, const std::string& text, const std::string& button, unsigned long parent) {
  // As for the options window: the program keeps its own locale (numbers in C). GTK may have been started
  // already, by the options window.
  if (gdk_display_get_default() == nullptr) {
    gtk_disable_setlocale();
    if (!gtk_init_check(nullptr, nullptr)) return false;
  }
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO,
                                          GTK_BUTTONS_NONE, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), "Quindora");
  gtk_dialog_add_button(GTK_DIALOG(box), button.c_str(), GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
  StandOver(box, parent);
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  // Let the box go from the screen before the program goes on (or ends).
  while (gtk_events_pending()) gtk_main_iteration();
  return true;
}

}  // namespace quindora
