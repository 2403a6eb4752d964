#pragma once

#include "common/textures/TextureLayout.h"
#include "vyr/objects/Memory.h"

#include <cstddef>
#include <memory>

namespace Vyr::Devices {

/// One level of an image in memory: its faces one after the other, tightly packed, rows from the top.
struct Picture {
    /// Makes room for the pixels of `layout`. False for 2 GiB or more, and when memory runs out.
    bool Allocate();
    std::byte* Row(int y) const { return pixels.get() + y * layout.RowPitch(0); }

    TextureLayout layout;
    ETextureType type = ETextureType::Texture2D;
    bool hasAlpha = false; ///< Whether the file has an alpha channel.
    std::unique_ptr<std::byte[], VyrDeleter> pixels;
};

/// @name Changes to a picture
/// Each answers false, leaving a whole picture, for a format that it cannot work on.
/// @{
bool Convert(Picture& picture, EFormat format);
/// May leave the picture in a float format.
bool Resample(Picture& picture, const vec2<int>& size);
/// @}

} // namespace Vyr::Devices
