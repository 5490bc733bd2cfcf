// The pictures and sounds of the pack as a browser loads them: PNG sheets with a JSON index, and WAV files.
#pragma once

#include <filesystem>
#include <string>

#include "pack_contents.h"

namespace packbuilder {

// Writes `folder`/art/<scale>x/ (sheets, the felt as JPEG, index.json) and, for scale 1, `folder`/sounds/
// (one WAV per sound). The key colour becomes transparent. False with the reason in `error`.
bool WriteWebExport(const PackArt& art, const std::filesystem::path& folder, std::string& error);

}  // namespace packbuilder
