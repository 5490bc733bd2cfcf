// UTF-8 counting and cutting: by characters, never inside one, an invalid step counting as one.
#include <gtest/gtest.h>

#include <string>

#include "i18n/utf8.h"

namespace quindora::utf8 {
namespace {

// Each case pairs a text with its expected character count, and with the prefix Prefix should
// return when asked for keep characters. An invalid step counts as one character, so malformed
// bytes still advance the count.
TEST(Utf8, CountsAndCutsByCharacters) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t length;
    std::size_t keep;     // characters asked of Prefix
    std::string prefix;   // what Prefix gives
  };
  const Case cases[] = {
      {"empty", "", 0, 3, ""},
      {"ascii", "Hello", 5, 3, "Hel"},
      {"two-byte letters", "\xC3\xA9t\xC3\xA9", 3, 1, "\xC3\xA9"},
      {"greek", "\xCE\xA3\xCE\xB5", 2, 5, "\xCE\xA3\xCE\xB5"},
      {"three-byte ellipsis", "a\xE2\x80\xA6z", 3, 2, "a\xE2\x80\xA6"},
      {"four-byte", "\xF0\x9F\x82\xA1!", 2, 1, "\xF0\x9F\x82\xA1"},
      {"stray continuations", "\x80\x80", 2, 1, "\x80"},
      {"cut-short sequence is one step", "\xE2\x80", 1, 1, "\xE2\x80"},
      {"cut short before a letter", "\xE2\x80Z", 2, 1, "\xE2\x80"},
      {"overlong is two steps", "\xC0\xAF", 2, 1, "\xC0"},
      {"surrogate", "\xED\xA0\x80", 3, 1, "\xED"},
      {"zero keeps nothing", "abc", 3, 0, ""},
  };
  // Every case checks both Length and Prefix. The case name goes into each failure message, so a
  // mismatch points at its row.
  for (const Case& c : cases) {
    EXPECT_EQ(Length(c.text), c.length) << c.name;
    EXPECT_EQ(Prefix(c.text, c.keep), c.prefix) << c.name;
  }
}

// Each code point makes a round trip through Append and Decode. The step must be valid, give back
// the same code and use exactly the bytes Append wrote.
TEST(Utf8, DecodesWhatItEncodes) {
  for (const char32_t code : {U'A', U'\u00E9', U'\u03CE', U'\u2026', U'\U0001F0A1'}) {
    std::string text;
    Append(text, code);
    const Step step = Decode(text, 0);
    EXPECT_TRUE(step.Valid);
    EXPECT_EQ(step.Code, code);
    EXPECT_EQ(step.Bytes, text.size());
  }
  // Decoding at an offset equal to the text's size gives a step of zero bytes, so nothing past the
  // end is taken.
  EXPECT_EQ(Decode("a", 1).Bytes, 0u);  // at the end: no step
}

}  // namespace
}  // namespace quindora::utf8
