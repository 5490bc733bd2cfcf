// A review picture of the whole pack: mock tables composed as the game draws them, then every picture.
#pragma once

#include <optional>
#include <string>

#include "pack_contents.h"

namespace packbuilder {

// The contact sheet as PNG bytes; nullopt (with the reason in `error`) when encoding fails.
std::optional<Bytes> ContactSheetPng(const PackArt& art, std::string& error);

}  // namespace packbuilder
