// Builds the messages of failing platform calls.
#include "platform/errors.h"

#include <SDL.h>

#include <algorithm>

#include "i18n/i18n.h"

namespace quindora::modVBDX {

// Copies the function name into a std::string so that %s gets a null-terminated string, which a
// string_view does not promise; the three parts are joined with "\r\n" and the translated labels
// come from _.
std::string ErrorMessage(std::string_view function, std::int32_t number, std::string_view description) {
  std::string text = Printf(_("Error in function %s() "), std::string(function).c_str());
  text += "\r\n";
  text += Printf(_("Error Number: %d"), static_cast<int>(number));
  text += "\r\n";
  text += description;
  return text;
}

// Works one hard line at a time. A width of 0 is raised to 1, because a cut at 0 would remove
// nothing from the line and the inner loop would never end.
std::string WrapText(std::string_view text, std::size_t columns) {
  columns = std::max<std::size_t>(columns, 1);
  std::string wrapped;
  while (!text.empty()) {
    const std::size_t hardBreak = text.find('\n');
    std::string_view line = text.substr(0, hardBreak);
    // After the last '\n' the remaining text becomes empty, which ends the outer loop.
    text = hardBreak == std::string_view::npos ? std::string_view() : text.substr(hardBreak + 1);
    // A trailing '\r' is set aside before measuring, so it does not count as a column; it is put
    // back after the line's last piece, so CRLF endings survive.
    const bool carriageReturn = !line.empty() && line.back() == '\r';
    if (carriageReturn) line.remove_suffix(1);
    while (line.size() > columns) {
      // The last space or '/' that leaves at most `columns` characters on this line.
      std::size_t cut = std::string_view::npos;
      // Searches from the widest cut down to 1. A '/' at at-1 breaks just after the slash, and a
      // space at at breaks just before it; line[at] is in range because the line is longer than
      // columns. For example, with columns 10, "C:/games/quindora" has no hit at 10 but has '/' at
      // index 8, so the cut is 9: "C:/games/" then "quindora".
      for (std::size_t at = columns; at >= 1 && cut == std::string_view::npos; --at) {
        if (line[at - 1] == '/' || line[at] == ' ') cut = at;
      }
      // No space or '/' fits, so the word is cut at exactly `columns` characters.
      if (cut == std::string_view::npos) cut = columns;
      std::string_view head = line.substr(0, cut);
      while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
      line.remove_prefix(cut);
      while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
      wrapped += head;
      if (!head.empty() && !line.empty()) wrapped += '\n';  // no empty line for spaces at a break
    }
    wrapped += line;
    if (carriageReturn) wrapped += '\r';
    if (hardBreak != std::string_view::npos) wrapped += '\n';
  }
  return wrapped;
}

// Examples: a 1920-pixel screen gives 1920 * 2 / 3 / 7 = 182, clamped to 80. A 600-pixel screen
// gives 57. A zero or negative width gives 0, which is raised to the minimum of 20.
std::size_t MessageBoxColumns(int screenWidth) {
  constexpr int kPixelsPerCharacter = 7;
  constexpr std::size_t kReadable = 80;
  const int fitting = std::max(screenWidth, 0) * 2 / 3 / kPixelsPerCharacter;
  return std::clamp<std::size_t>(static_cast<std::size_t>(fitting), 20, kReadable);
}

namespace {
constexpr std::string_view kProgramPrefix = "quindora: ";
}  // namespace

bool IsProgramMessage(std::string_view message) { return message.starts_with(kProgramPrefix); }

std::string BoxSentence(std::string_view message) {
  if (!IsProgramMessage(message)) return std::string(message);
  // Only the prefixed messages are reworded; the described ones keep their CRLF layout untouched.
  return Sentence(message.substr(kProgramPrefix.size()));
}

std::string Sentence(std::string_view text) {
  std::string sentence(text);
  while (!sentence.empty() && (sentence.back() == ' ' || sentence.back() == '\n')) sentence.pop_back();
  // A text of only spaces and newlines comes back empty, with no full stop added.
  if (sentence.empty()) return sentence;
  CapitaliseFirst(sentence);
  const char last = sentence.back();
  // Text already ending in '.', '!' or '?' is left as it is; "really?" stays "really?".
  if (last != '.' && last != '!' && last != '?') sentence += '.';
  return sentence;
}

// SDL_GetError holds SDL's last error, so this must be called right after the failing SDL call,
// before another one can replace the text.
Fault SdlFault(std::string_view function) { return Fault{ErrorMessage(function, -1, SDL_GetError())}; }

}  // namespace quindora::modVBDX
