// Wrapping and shortening texts by characters, for places of a known width in glyphs.
#include "render/text_fit.h"

#include "i18n/utf8.h"

namespace quindora {
namespace {

std::string_view TrimEnd(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string_view TrimStart(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// The longest start of `text` that fits `glyphs` and ends at a blank (or at the text's end); the first
// `glyphs` characters when no blank leaves anything.
std::string_view RowFrom(std::string_view text, std::size_t glyphs) {
  const std::string_view most = utf8::Prefix(text, glyphs);
  if (most.size() == text.size()) return text;
  // A blank right after the row's last character lets the whole row stand.
  if (text[most.size()] == ' ') return most;
  const std::size_t blank = most.rfind(' ');
  if (blank == std::string_view::npos || TrimEnd(most.substr(0, blank)).empty()) return most;
  return most.substr(0, blank);
}

}  // namespace

std::string FitGlyphs(std::string_view text, std::size_t glyphs, std::string_view ellipsis) {
  if (utf8::Length(text) <= glyphs) return std::string(text);
  const std::size_t mark = utf8::Length(ellipsis);
  if (glyphs <= mark) return std::string(utf8::Prefix(ellipsis, glyphs));
  return std::string(TrimEnd(utf8::Prefix(text, glyphs - mark))) + std::string(ellipsis);
}

std::vector<std::string> WrapGlyphs(std::string_view text, std::size_t glyphs, std::size_t rows,
                                    std::string_view ellipsis) {
  std::vector<std::string> out;
  text = TrimStart(TrimEnd(text));
  while (!text.empty() && out.size() < rows && glyphs > 0) {
    if (out.size() + 1 == rows) {
      out.push_back(FitGlyphs(text, glyphs, ellipsis));
      break;
    }
    const std::string_view row = RowFrom(text, glyphs);
    out.emplace_back(TrimEnd(row));
    text = TrimStart(text.substr(row.size()));
  }
  return out;
}

}  // namespace quindora
