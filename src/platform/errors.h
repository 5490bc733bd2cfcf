// How a failing platform call reports itself: the message text the player sees before the game ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quindora::modVBDX {

// A failure that ends the game. Platform calls return it upward (never exit on their own); the
// program entry hands Message to Platform::ShutDown, which shows it once the display is given back.
struct Fault {
  std::string Message;
};

// The text every failing platform routine reports, e.g. for "DirectX":
// "Error in function DirectX() \r\nError Number: -1\r\n<the platform's own description>".
std::string ErrorMessage(std::string_view function, std::int32_t number, std::string_view description);

// `text` with line breaks added so that no line is longer than `columns` characters: a long line breaks
// after its last space or '/' (so paths break between folders) that fits, and a word longer than a
// whole line is cut. The breaks already in the text stay; a space at a new break is dropped.
std::string WrapText(std::string_view text, std::size_t columns);

// How many characters a line of a message box may hold on a screen `screenWidth` pixels wide. The
// system's message box is as wide as its longest line, about 7 pixels a character; kept to at most 80
// characters for reading, and to two thirds of a small screen.
std::size_t MessageBoxColumns(int screenWidth);

// A Fault for a routine whose SDL call failed: number -1 (SDL's failure code) and SDL's error text.
Fault SdlFault(std::string_view function);

}  // namespace quindora::modVBDX
