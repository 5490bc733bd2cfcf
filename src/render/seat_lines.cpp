// The lines about a network table: names beside the hands, the lobby on the empty felt (the host's
// invitation above it), and one message at a time on the strip between the two lower hands.
#include "render/seat_lines.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bitmap_font.h"
#include "i18n/utf8.h"
#include "render/play_aids.h"
#include "render/text_fit.h"

namespace quindora {
namespace {

using modVBDX::BackBuffer;

constexpr int kGlyphAdvance = 17;  // the game's fonts: 19-pixel cells drawn 2 pixels apart
constexpr int kGlyphRows = 27;

// Where each seat's name stands, by local seat, in table pixels: beside its hand where no card comes at
// any time of a hand (the hands, piles, stock and table places with their shifts, for every deck), and
// how many glyphs fit there before the next card's place: alone, and with the guides' turn mark (18
// pixels and a gap each side) after the name. At the seat before, the table's top left place begins just
// after a short name, so there the mark stands before the name, on its left.
struct NamePlace {
  int X;
  int Y;
  std::size_t Glyphs;
  std::size_t GlyphsBeforeMark;
  bool MarkBefore;
};
constexpr NamePlace kNamePlaces[4] = {
    {5, 397, 11, 9, false},    // this player: above the own hand, below the side's pile
    {613, 397, 10, 8, false},  // the next seat: above its hand at the lower right
    {613, 163, 10, 8, false},  // the partner: below its hand at the upper right
    {140, 163, 11, 11, true},  // the seat before: below its hand at the upper left, toward the top places
};

// The strip between the two lower hands, below the table's places: the guides' status has it, and a
// message of the table takes it over while it stands.
constexpr int kStripLeft = 214;
constexpr int kStripRight = 610;
constexpr int kStripTop = 518;
constexpr int kStripRows[2] = {520, 545};
constexpr int kStripOneRow = 533;
constexpr std::size_t kStripGlyphs = 23;  // (610 - 214) / 17

// The lobby's rows, centred on the empty felt.
constexpr int kLobbyTop = 205;  // below the names of the upper seats, above those of the lower ones
constexpr int kLobbyRowStep = 30;
constexpr int kLobbyCentre = 400;
// A lobby row across the whole table: 47 glyphs are 799 pixels.
constexpr std::size_t kLobbyGlyphs = 47;
// The host's invitation stands in the middle of the band above the names of the upper seats.
constexpr int kInvitationBandBottom = 163;

void Write(modVBDX::clsDXBitmapFont& font, BackBuffer& back, int x, int y, std::string_view text) {
  font.X = static_cast<float>(x);
  font.Y = static_cast<float>(y);
  font.DrawText(back, text, true);
}

// A row centred on `centre`, shortened with the font's ellipsis to the row's `glyphs`.
void WriteCentred(Assets& assets, BackBuffer& back, int centre, int y, std::string_view text, std::size_t glyphs) {
  modVBDX::clsDXBitmapFont& font = assets.FontDeluxe;
  const std::string fitted = FitGlyphs(text, glyphs, font.Ellipsis());
  const int width = static_cast<int>(utf8::Length(fitted)) * kGlyphAdvance;
  Write(font, back, centre - width / 2, y, fitted);
}

// The message of the strip: a lost connection first, then who paused, then a passing notice.
std::string_view StripMessage(const TableLines& lines) {
  if (!lines.Connection.empty()) return lines.Connection;
  if (!lines.PausedBy.empty()) return lines.PausedBy;
  return lines.Notice;
}

}  // namespace

SeatName SeatNameAt(const Game& game, const TableLines& lines, int seat, std::string_view ellipsis) {
  if (seat < 0 || seat >= 4) return {};
  const NamePlace& at = kNamePlaces[seat];
  // The score page covers the table and the page of keys the felt; neither shows the names.
  if (game.GameState == "END OF MATCH" || game.Aids.HelpShown) return {at.X, at.Y, "", at.MarkBefore};
  const std::size_t glyphs = game.Aids.Guides ? at.GlyphsBeforeMark : at.Glyphs;
  return {at.X, at.Y, FitGlyphs(lines.SeatNames[seat], glyphs, ellipsis), at.MarkBefore};
}

void DrawTableLines(const Game& game, const TableLines& lines, Assets& assets, BackBuffer& back) {
  for (int seat = 0; seat < 4; ++seat) {
    const SeatName name = SeatNameAt(game, lines, seat, assets.FontDeluxe.Ellipsis());
    if (!name.Text.empty()) Write(assets.FontDeluxe, back, name.X, name.Y, name.Text);
  }
  for (std::size_t i = 0; i < lines.Lobby.size(); ++i) {
    WriteCentred(assets, back, kLobbyCentre, kLobbyTop + static_cast<int>(i) * kLobbyRowStep, lines.Lobby[i],
                 kLobbyGlyphs);
  }
  const int invitationHeight = static_cast<int>(lines.Invitation.size()) * kLobbyRowStep - (kLobbyRowStep - kGlyphRows);
  const int invitationTop = std::max(0, (kInvitationBandBottom - invitationHeight) / 2);
  for (std::size_t i = 0; i < lines.Invitation.size(); ++i) {
    WriteCentred(assets, back, kLobbyCentre, invitationTop + static_cast<int>(i) * kLobbyRowStep,
                 lines.Invitation[i], kLobbyGlyphs);
  }
  const std::string_view message = StripMessage(lines);
  if (message.empty()) return;
  // The guides' status gives way while the message stands: the felt is drawn over it first.
  modVBDX::BltClipped(assets.BackgroundSurface, back,
                      modVBDX::Rect{kStripLeft, kStripTop, kStripRight, kStripTop + 2 + 2 * kGlyphRows},
                      kStripLeft, kStripTop, false);
  const std::vector<std::string> rows = StatusRows(message, assets.FontDeluxe.Ellipsis());
  const int centre = (kStripLeft + kStripRight) / 2;
  if (rows.size() == 1) {
    WriteCentred(assets, back, centre, kStripOneRow, rows[0], kStripGlyphs);
    return;
  }
  for (std::size_t i = 0; i < rows.size() && i < 2; ++i) {
    WriteCentred(assets, back, centre, kStripRows[i], rows[i], kStripGlyphs);
  }
}

std::uint64_t TableLinesFingerprint(const TableLines& lines) {
  if (lines.Empty()) return 0;
  std::uint64_t h = 1469598103934665603ULL;
  const auto mix = [&h](std::string_view text) {
    h ^= std::hash<std::string_view>{}(text) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  };
  for (const std::string& name : lines.SeatNames) mix(name);
  for (const std::string& row : lines.Lobby) mix(row);
  for (const std::string& row : lines.Invitation) mix(row);
  mix(lines.Notice);
  mix(lines.Connection);
  mix(lines.PausedBy);
  return h;
}

}  // namespace quindora
