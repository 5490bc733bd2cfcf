// The player's own language: texts looked up in the game's message catalogues (gettext, domain "quindora").
#pragma once

#include <libintl.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace quindora {

inline constexpr const char* kTextDomain = "quindora";

// A text a player reads, in the language of the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG); the
// text itself when no catalogue has it, and always in the C and English locales.
inline const char* _(const char* text) { return ::dgettext(kTextDomain, text); }

// A short text whose words depend on where it stands ("WE" over a score, not a sentence): `context` tells the
// translator, and tells two equal English texts apart. The catalogues key it as context, EOT, text.
const char* C_(const char* context, const char* text);

// Marks a text for the catalogues where it is only named (a table of texts, a value stored in the game's
// state); it is looked up with _() where it is shown.
inline constexpr const char* N_(const char* text) { return text; }

// A text with a number in it, in the plural form the language takes for `n`.
inline const char* NGettext(const char* one, const char* many, unsigned long n) {
  return ::dngettext(kTextDomain, one, many, n);
}

// The characters of a UTF-8 text (its bytes less the continuation bytes): what a fixed-width font draws.
std::size_t CharacterCount(std::string_view utf8);

// `text` with its first letter a capital, in any language the locale's characters (LC_CTYPE) can read: a
// translated message may begin with a letter beyond ASCII. A text that begins with no letter stays as it is.
void CapitaliseFirst(std::string& text);

// A translated printf pattern filled in: placeholders may be reordered by a translation ("%2$s ... %1$s"),
// which glibc's printf follows. Numbers come out as in the C locale (LC_NUMERIC is never changed).
std::string Printf(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// Program start: follows the environment for messages and characters (LC_MESSAGES, LC_CTYPE), never for
// numbers (LC_NUMERIC stays "C", so JSON lines, printed lines and files read the same everywhere), and
// reads catalogues from `localeFolder` (<ll>/LC_MESSAGES/quindora.mo) when it is given.
void StartLanguage(const std::filesystem::path& localeFolder);

// The game's window cannot draw the language's letters (the wider font sheets are missing): from here on
// every text is the English one.
void SpeakEnglish();

}  // namespace quindora
