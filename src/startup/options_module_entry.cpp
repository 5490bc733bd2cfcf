// The functions the options window's module exports, looked up by name when the module is loaded.
#include "startup/message_box_gtk.h"
#include "startup/options_module.h"

extern "C" __attribute__((visibility("default"))) quindora::OptionsWindowResult QuindoraShowOptionsWindow(
    const quindora::Settings& defaults, const quindora::DeckPreviews& previews,
    const quindora::OptionsWindowAgain* again) {
  return quindora::ShowOptionsWindow(defaults, previews, {}, again);
}

extern "C" __attribute__((visibility("default"))) bool QuindoraShowMessageBox(bool error, const char* text,
                                                                             const char* button,
                                                                             unsigned long parent) {
  return quindora::ShowGtkMessageBox(error, text, button, parent);
}
