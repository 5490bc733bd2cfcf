// Setting up the message catalogues and filling in translated patterns.
#include "i18n/i18n.h"

#include <clocale>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "i18n/utf8.h"

namespace quindora {

const char* C_(const char* context, const char* text) {
  std::string key = std::string(context) + '\004' + text;
  const char* found = ::dgettext(kTextDomain, key.c_str());
  return found == key.c_str() ? text : found;
}

// As the font counts them: a malformed byte is one placeholder glyph.
std::size_t CharacterCount(std::string_view utf8) { return utf8::Length(utf8); }

void CapitaliseFirst(std::string& text) {
  if (text.empty()) return;
  if (text[0] >= 'a' && text[0] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return;
  }
  std::mbstate_t state{};
  wchar_t first = 0;
  const std::size_t length = std::mbrtowc(&first, text.data(), text.size(), &state);
  if (length == 0 || length > text.size()) return;  // not a whole character of this locale
  const wchar_t capital = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(first)));
  if (capital == first) return;
  char bytes[MB_LEN_MAX];
  state = {};
  const std::size_t written = std::wcrtomb(bytes, capital, &state);
  if (written == static_cast<std::size_t>(-1)) return;
  text.replace(0, length, bytes, written);
}

std::string Printf(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, pattern, args);
  va_end(args);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), pattern, again);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(again);
  return text;
}

void StartLanguage(const std::filesystem::path& localeFolder) {
  // LC_ALL would also take LC_NUMERIC, and with it the decimal mark of every number printed.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  if (!localeFolder.empty()) ::bindtextdomain(kTextDomain, localeFolder.c_str());
  // The fonts, GTK and the terminal all take UTF-8, whatever character set the locale names.
  ::bind_textdomain_codeset(kTextDomain, "UTF-8");
}

void SpeakEnglish() {
  // In the C locale gettext gives every text back as it is, LANGUAGE notwithstanding.
  std::setlocale(LC_MESSAGES, "C");
}

}  // namespace quindora
