// A message box drawn by GTK, with the desktop's fonts: for texts the system's own box cannot draw.
#pragma once

#include <string>

namespace quindora {

// Shows `text` with one button labelled `button` and waits for it; an error's or an information's icon.
// Stands over the X11 window `parent` when it is not 0. Returns false, showing nothing, when GTK cannot
// open the display.
bool ShowGtkMessageBox(bool error, const std::string& text, const std::string& button, unsigned long parent);

}  // namespace quindora
