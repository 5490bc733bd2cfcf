// Card faces for the options window's deck previews, read straight from the resource pack before
// anything is unpacked.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "resources/pak_file.h"
#include "startup/options_window.h"

namespace quindora {

// Decodes an uncompressed 24- or 32-bit Windows BMP into RGB rows; nothing for any other or broken file.
std::optional<RgbImage> DecodeBmp(std::span<const std::uint8_t> bytes);

// A few faces of each deck ("Royal", "Grafop", "Camoin") from an opened pack; decks whose faces are
// missing or unreadable are left out (the window then shows its placeholder).
DeckPreviews LoadDeckPreviews(const qvtPAK& pack);

}  // namespace quindora
