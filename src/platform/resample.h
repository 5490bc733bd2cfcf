// Pictures resampled to another size, once, when the table's scale changes: pixman's separable
// filters over premultiplied colour, then a hard key at half coverage, so no magenta fringe shows.
#pragma once

#include <optional>

#include "platform/errors.h"
#include "platform/surface.h"

namespace quindora::modVBDX {

// `source` resampled to width x height into `out` (which takes the source's colour key). Where the
// source is keyed, a pixel is drawn where more than half of it is covered, with the colour of what
// covers it, and is the key elsewhere; an art colour that comes out as the key is moved off it.
[[nodiscard]] std::optional<Fault> ResamplePicture(const Surface& source, int width, int height, Surface& out);

}  // namespace quindora::modVBDX
