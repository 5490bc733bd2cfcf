// Setting up the message catalogues and filling in translated patterns.
#include "i18n/i18n.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>

namespace quindora {

const char* C_(const char* context, const char* text) {
  std::string key = std::string(context) + '\004' + text;
  const char* found = ::dgettext(kTextDomain, key.c_str());
  return found == key.c_str() ? text : found;
}

std::size_t CharacterCount(std::string_view utf8) {
  std::size_t count = 0;
  for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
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
