// Tests in another language: the build tree's catalogues read while a Language object lives (shared by the
// drawing tests and the pack tests).
#pragma once

#include <libintl.h>

#include <clocale>
#include <cstdlib>

#include "i18n/i18n.h"

namespace quindora::testing {

// The game's texts in language `ll` (de, el, ...) while this lives, or in English for nullptr; English
// again after.
class Language {
 public:
  explicit Language(const char* ll) {
    ::bindtextdomain(kTextDomain, QUINDORA_BUILD_DIR "/locale");
    ::bind_textdomain_codeset(kTextDomain, "UTF-8");
    if (ll != nullptr) {
      // LANGUAGE is read in any locale but C itself; UTF-8 lets the message boxes find capitals.
      std::setlocale(LC_MESSAGES, "C.UTF-8");
      std::setlocale(LC_CTYPE, "C.UTF-8");
      ::setenv("LANGUAGE", ll, 1);
    }
    Forget();
  }
  ~Language() {
    ::unsetenv("LANGUAGE");
    std::setlocale(LC_MESSAGES, "C");
    std::setlocale(LC_CTYPE, "C");
    Forget();
  }
  Language(const Language&) = delete;
  Language& operator=(const Language&) = delete;

 private:
  // Setting the text domain again drops what gettext had looked up in the language before.
  static void Forget() { ::textdomain(::textdomain(nullptr)); }
};

// The six languages the game speaks besides English.
inline constexpr const char* kLanguages[] = {"de", "el", "es", "fr", "it", "pt"};

}  // namespace quindora::testing
