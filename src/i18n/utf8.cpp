// UTF-8 decoding by the standard's rules (no overlong forms, no surrogates, nothing past U+10FFFF).
#include "i18n/utf8.h"

namespace quindora::utf8 {
namespace {

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

Step Decode(std::string_view text, std::size_t at) {
  if (at >= text.size()) return {};
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1, true};
  // Length and the range the second byte must lie in: the narrow ranges rule out overlong forms,
  // surrogates and values past U+10FFFF.
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {0, 1, false};  // a continuation byte on its own, C0, C1 or F5 and above
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (at + k >= text.size()) return {0, k, false};  // cut short by the end of the text
    const auto b = static_cast<unsigned char>(text[at + k]);
    const bool fits = k == 1 ? (b >= low && b <= high) : IsContinuation(b);
    if (!fits) return {0, k, false};
    code = (code << 6) | (b & 0x3F);
  }
  return {code, length, true};
}

std::size_t Length(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += Decode(text, at).Bytes) ++count;
  return count;
}

std::string_view Prefix(std::string_view text, std::size_t characters) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < characters && at < text.size(); ++n) at += Decode(text, at).Bytes;
  return text.substr(0, at);
}

void Append(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

char32_t FoldCase(char32_t code) {
  if (code >= 'A' && code <= 'Z') return code + 0x20;
  if (code >= 0xC0 && code <= 0xDE && code != 0xD7) return code + 0x20;  // À..Þ, not the sign ×
  if (code == 0x152) return 0x153;                                      // Œ
  if (code == 0x178) return 0xFF;                                       // Ÿ
  if (code >= 0x391 && code <= 0x3AB && code != 0x3A2) return code + 0x20;  // Α..Ω, Ϊ Ϋ
  if (code == 0x3C2) return 0x3C3;                                      // ς as σ
  switch (code) {  // the capitals with tonos
    case 0x386:
      return 0x3AC;
    case 0x388:
    case 0x389:
    case 0x38A:
      return code + 0x25;
    case 0x38C:
      return 0x3CC;
    case 0x38E:
    case 0x38F:
      return code + 0x3F;
    default:
      return code;
  }
}

std::string FoldCase(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const Step step = Decode(text, at);
    if (step.Valid) {
      Append(out, FoldCase(step.Code));
    } else {
      out.append(text.substr(at, step.Bytes));
    }
    at += step.Bytes;
  }
  return out;
}

}  // namespace quindora::utf8
