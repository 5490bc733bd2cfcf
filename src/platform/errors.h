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

// What a message box says for `message`. The program's own messages are written for a terminal,
// "quindora: the table has ended: its host left"; a box says them as a sentence, "The table has ended: its
// host left.". Every other message (the described ones, such as "Error in Shuffle") is shown as it is.
std::string BoxSentence(std::string_view message);
// A one-line text of the program's own ("no answer from kitchen:47078") as a sentence: its first letter
// capital, a full stop at its end ("No answer from kitchen:47078.").
std::string Sentence(std::string_view text);
// Whether `message` is one of the program's own, in its terminal form ("quindora: ...").
bool IsProgramMessage(std::string_view message);

// A Fault for a routine whose SDL call failed: number -1 (SDL's failure code) and SDL's error text.
Fault SdlFault(std::string_view function);

}  // namespace quindora::modVBDX
